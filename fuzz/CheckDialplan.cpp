// extensions.conf as the program reads it: the context names.
#include "FuzzChecks.h"

#include "app/TextFile.h"
#include "dialplan/DialplanRules.h"
#include "peers/SipRules.h"

namespace FuzzChecks {

QString dialplanContexts(const QByteArray &data)
{
    const QList<QByteArray> lines = TextFile::splitLines(data);
    const QList<QByteArray> names = DialplanRules::contextNames(lines);

    // One name per header line, in file order, each read from inside that line's brackets.
    qsizetype next = 0;
    for (const QByteArray &line : lines) {
        const QByteArray bare = SipRules::RemoveSpaces(line);
        QByteArray name;
        const bool header = DialplanRules::contextHeader(line, &name);
        FUZZ_EXPECT(header == (bare.startsWith('[') && bare != "[general]"), "a header is missed or a line taken for one");
        if (!header)
            continue;
        FUZZ_EXPECT(!line.startsWith('\t'), "a tab-indented line taken for a header");
        FUZZ_EXPECT(!name.contains(' ') && !name.contains(']'), "a context name with a blank or a bracket");
        FUZZ_EXPECT(bare.mid(1).startsWith(name), "a context name that is not what the brackets hold");
        FUZZ_EXPECT(next < names.size() && names[next] == name, "the context list skips or changes a header");
        ++next;
    }
    FUZZ_EXPECT(next == names.size(), "the context list has names no header gives");
    return {};
}

} // namespace FuzzChecks
