#pragma once

#include <QByteArray>

// The connection values of the AMI console. Texts are kept as the UTF-8 bytes
// that go on the wire; the login mode is not here because the settings
// dialog's check box is its one home.
struct AmiSettings {
    QByteArray AmiHost;
    QByteArray AmiPort;
    QByteArray AmiUser;
    QByteArray AmiPassword;

    // A login needs all four; until the settings dialog has been confirmed in
    // this run, the user name and the password are empty.
    bool isComplete() const;
};

namespace AmiText {

// Every AMI text (a setting, a challenge, a line on the wire) is held to 255
// bytes. The cut counts bytes, so it may split a multi-byte character.
inline constexpr qsizetype kMaxBytes = 255;
QByteArray cut(const QByteArray &text);

} // namespace AmiText
