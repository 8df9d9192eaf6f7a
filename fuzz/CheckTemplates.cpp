// Template files of the new-number dialog: what is read, saved and read again
// stays, and the password never reaches the file as typed.
#include "FuzzChecks.h"

#include "app/TextFile.h"
#include "peers/PeerTemplate.h"
#include "peers/TemplateSecret.h"

namespace FuzzChecks {

QString peerTemplate(const QByteArray &data)
{
    using namespace PeerTemplates;
    const QByteArray key(32, 'k');
    const TemplateRead read = parseTemplate(data, key);
    FUZZ_EXPECT(read.values.size() <= kTemplateLines, "more values than a template has");

    QStringList values = read.values;
    while (values.size() < kTemplateLines)
        values.append(QString());
    // The dialog's password field holds ten characters: a longer password
    // read from a file reaches the next save only that far.
    values[0].truncate(10);
    const PeerTemplate t{values[0], values[1], values[2], values[3], values[4], values[5], values[6]};
    const QByteArray saved = renderTemplate(t, key);
    const TemplateRead again = parseTemplate(saved, key);
    FUZZ_EXPECT(again.values == values && !again.passwordUnreadable,
                "a template changes when saved and read again");

    // The password line is sealed; the password as typed is in no line but
    // those of other fields that hold it themselves.
    const QByteArray typed = t.password.toUtf8();
    const QList<QByteArray> lines = TextFile::splitLines(saved);
    FUZZ_EXPECT(typed.isEmpty() || TemplateSecret::isSealed(lines.value(0)), "a saved password is not sealed");
    if (typed.size() >= 8) {
        const QByteArray sealed = lines.value(0).mid(lines.value(0).lastIndexOf(':') + 1);
        FUZZ_EXPECT(!sealed.contains(typed), "a sealed password line holds the password as typed");
        for (qsizetype i = 1; i < lines.size(); ++i)
            FUZZ_EXPECT(!lines[i].contains(typed) || values[i].toUtf8().contains(typed),
                        "a saved template holds the password as typed");
    }
    return {};
}

} // namespace FuzzChecks
