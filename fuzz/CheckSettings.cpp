// The program's own settings files: what is read, written and read again stays.
#include "FuzzChecks.h"

#include "ami/AmiConfigFile.h"
#include "app/ProgramSettings.h"
#include "app/TextFile.h"

namespace FuzzChecks {

namespace {

// Writing to a file and reading it back, as the program does.
QList<QByteArray> throughFile(const QList<QByteArray> &lines)
{
    // Writes the lines as the program does and splits them again; a value holding CR or LF comes
    // back as extra lines, so comparing the result with the input catches values that would break
    // their line.
    return TextFile::splitLines(TextFile::joinCrLf(lines));
}

// Compares two settings field by field; a field left out here goes unchecked by the round trips
// below.
bool operator==(const ProgramSettings &a, const ProgramSettings &b)
{
    return a.mode == b.mode && a.localSipPath == b.localSipPath && a.localDialplanPath == b.localDialplanPath
        && a.ftpHost == b.ftpHost && a.ftpPort == b.ftpPort && a.ftpSipName == b.ftpSipName
        && a.ftpDialplanName == b.ftpDialplanName && a.protocol == b.protocol && a.backup == b.backup;
}

} // namespace

QString settingsFile(const QByteArray &data)
{
    const QList<QByteArray> lines = TextFile::splitLines(data);
    const ProgramSettings read = SettingsFile::parse(lines);
    // Holds in both directions: the mode is Local exactly when the "client" key reads "off".
    FUZZ_EXPECT((read.mode == SourceMode::Local) == (SettingsFile::value(lines, "client") == "off"),
                "the mode is not what the client key says");
    const QList<QByteArray> written = SettingsFile::serialize(read);
    FUZZ_EXPECT(throughFile(written) == written, "a written value breaks its line");
    // Three round trips are checked in turn: the written lines survive the file, they parse back
    // to the same settings, and writing those settings again gives the same lines.
    FUZZ_EXPECT(SettingsFile::parse(throughFile(written)) == read, "the settings change when written and read again");
    FUZZ_EXPECT(SettingsFile::serialize(SettingsFile::parse(throughFile(written))) == written,
                "writing the settings again gives other bytes");
    return {};
}

QString amiConfigFile(const QByteArray &data)
{
    const AmiConfigFile::Values read = AmiConfigFile::parse(TextFile::splitLines(data));
    // The dialog's values: what the file set, the rest as they stood.
    const QByteArray host = read.host.value_or("127.0.0.1");
    const QByteArray port = read.port.value_or("5038");
    const bool md5 = read.md5.value_or(false);
    // parse strips every space and passes host and port through AmiText::cut, and the defaults
    // above pass the same test, so no value reaching the dialog may exceed 255 bytes or hold a
    // blank.
    for (const QByteArray *value : {&host, &port})
        FUZZ_EXPECT(value->size() <= 255 && !value->contains(' '), "a value longer than 255 bytes or with a blank");

    const QList<QByteArray> written = AmiConfigFile::serialize(host, port, md5);
    const AmiConfigFile::Values again = AmiConfigFile::parse(throughFile(written));
    // serialize writes "host = x" with spaces that parse then removes, so the round trip holds
    // only because the values themselves hold no spaces.
    FUZZ_EXPECT(again.host == host && again.port == port && again.md5 == md5,
                "the AMI settings change when written and read again");
    return {};
}

} // namespace FuzzChecks
