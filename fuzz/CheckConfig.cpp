// The check of configuration files: any bytes, cut anywhere.
#include "FuzzChecks.h"

#include "app/TextFile.h"
#include "validation/ConfigCheck.h"

namespace FuzzChecks {

namespace {

QStringList rendered(const ConfigCheck::Report &report)
{
    QStringList out;
    for (const ConfigCheck::Finding &f : report.findings)
        out << QString::number(f.line) + QLatin1Char(':') + f.text;
    return out;
}

} // namespace

// The first byte chooses the kind of file and how the rest is cut into pieces.
QString configCheck(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const ConfigCheck::Kind kinds[] = {ConfigCheck::Kind::Sip, ConfigCheck::Kind::Pjsip, ConfigCheck::Kind::Dialplan};
    const ConfigCheck::Kind kind = kinds[quint8(data[0]) % 3];
    const QByteArray content = data.mid(1);
    // Files named by #include are not read: the input alone decides.
    ConfigCheck::Options options;
    options.includes = ConfigCheck::Options::Includes::NotChecked;
    options.dialplan = ConfigCheck::Contexts{{"office"}, true};

    const ConfigCheck::Report whole = ConfigCheck::check(kind, content, options);
    const qsizetype lines = TextFile::splitLines(content).size();
    for (const ConfigCheck::Finding &f : whole.findings) {
        FUZZ_EXPECT(f.line >= 1 && f.line <= std::max<qsizetype>(lines, 1), "a finding names a line the file lacks");
        FUZZ_EXPECT(!f.text.isEmpty(), "a finding without text");
    }
    FUZZ_EXPECT(ConfigCheck::newErrors(whole, whole).isEmpty(), "a file has new errors against itself");

    quint32 state = quint8(data[0]) * 2654435761u + 1;
    const int largest = 1 + quint8(data[0]) % 64;
    ConfigCheck::Checker checker(kind, options);
    for (qsizetype at = 0; at < content.size();) {
        state = state * 1664525u + 1013904223u;
        const qsizetype size = 1 + (state >> 16) % largest;
        checker.feed(QByteArrayView(content).sliced(at, std::min(size, content.size() - at)));
        at += size;
    }
    FUZZ_EXPECT(rendered(checker.finish()) == rendered(whole), "the findings depend on where the content was cut");
    return {};
}

} // namespace FuzzChecks
