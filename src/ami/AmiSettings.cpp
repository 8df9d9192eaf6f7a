/*
 * Checks that all four connection texts are set, and cuts AMI texts to kMaxBytes.
 */
#include "ami/AmiSettings.h"

bool AmiSettings::isComplete() const
{
    return !AmiHost.isEmpty() && !AmiPort.isEmpty() && !AmiUser.isEmpty() && !AmiPassword.isEmpty();
}

namespace AmiText {

QByteArray cut(const QByteArray &text)
{
    return text.left(kMaxBytes);
}

} // namespace AmiText
