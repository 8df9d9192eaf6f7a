/*
 * Table-driven tests of SettingsFile: parse turns lines from TextFile::splitLines into a
 * ProgramSettings, and serialize turns one back into lines that TextFile::joinCrLf joins. Each
 * slot runs once per row added by its matching _data slot and reads the columns with QFETCH. The
 * parse rows fix how lines are matched (keys in any case, values exact, first match wins, split at
 * the first equals sign), which fields each mode fills and what a missing key defaults to. The
 * serialize rows fix the exact bytes written and check that parsing those bytes gives back the
 * selected mode's settings.
 */
#include "app/ProgramSettings.h"
#include "app/TextFile.h"

#include <QtTest>

class TestSettingsFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void sipDriver_data();
    void sipDriver();
    void serialize_data();
    void serialize();
    void protocol_data();
    void protocol();
};

// Both types are used as test-data columns, so they must be registered with the meta-type system
// for addColumn and QFETCH to accept them.
Q_DECLARE_METATYPE(ProgramSettings)
Q_DECLARE_METATYPE(TransferProtocol)

void TestSettingsFile::parse_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ftp");
    QTest::addColumn<QString>("sip");
    QTest::addColumn<QString>("dialplan");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("backup");

    // Columns in order: file, ftp, sip, dialplan, host, backup. With no backup key, backup reads
    // as on.
    QTest::newRow("only client=off") << QByteArray("client=off") << false << QString() << QString() << QString()
                                     << true;
    // The value must be exactly lowercase "off": "Off" neither selects local mode nor turns backup
    // off, so both stay at their defaults.
    QTest::newRow("Off is not off") << QByteArray("client=Off\r\nbackup=Off") << true << QString() << QString()
                                    << QString() << true;
    // Blanks are not trimmed around the client key or value, so this line is not recognised and
    // the mode stays FTP.
    QTest::newRow("blank around equals") << QByteArray("client = off") << true << QString() << QString()
                                         << QString() << true;
    QTest::newRow("key in capitals") << QByteArray("CLIENT=off\nSip_Base=/a") << false << QStringLiteral("/a")
                                     << QString() << QString() << true;
    QTest::newRow("first line wins") << QByteArray("client=off\nsip_base=a\nsip_base=b") << false
                                     << QStringLiteral("a") << QString() << QString() << true;
    QTest::newRow("only first equals splits")
        << QByteArray("client=off\nsip_base=/srv/x=y/sip.conf") << false << QStringLiteral("/srv/x=y/sip.conf")
        << QString() << QString() << true;
    QTest::newRow("ftp mode") << QByteArray("client=on\r\nsip_base=sip.conf\r\nextensions=ext.conf\r\nftp=pbx\r\n"
                                            "port=21\r\nbackup=off\r\n")
                              << true << QStringLiteral("sip.conf") << QStringLiteral("ext.conf")
                              << QStringLiteral("pbx") << false;
    QTest::newRow("ftp keys ignored in local mode") << QByteArray("client=off\nftp=pbx\nbackup=off") << false
                                                    << QString() << QString() << QString() << false;
    QTest::newRow("missing client means ftp") << QByteArray("sip_base=s") << true << QStringLiteral("s")
                                              << QString() << QString() << true;
    // Lines with no equals sign, an empty or blank key, or bytes that are not UTF-8 are skipped
    // without stopping the parse, so the later "client=off" still selects local mode.
    QTest::newRow("junk lines") << QByteArray("=off\n\n===\nclient\nno equals here\n =x\nclient=off\n\xff\xfe=1")
                                << false << QString() << QString() << QString() << true;
    QTest::newRow("only equals") << QByteArray("=") << true << QString() << QString() << QString() << true;
    QTest::newRow("empty file") << QByteArray() << true << QString() << QString() << QString() << true;
}

void TestSettingsFile::parse()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ftp);
    QFETCH(QString, sip);
    QFETCH(QString, dialplan);
    QFETCH(QString, host);
    QFETCH(bool, backup);

    // Rows mix CRLF and bare LF endings, so splitLines must accept both.
    const ProgramSettings s = SettingsFile::parse(TextFile::splitLines(file));
    QCOMPARE(s.mode == SourceMode::Ftp, ftp);
    // The expected sip and dialplan values are checked against the fields of whichever mode the
    // row expects.
    QCOMPARE(ftp ? s.ftpSipName : s.localSipPath, sip);
    QCOMPARE(ftp ? s.ftpDialplanName : s.localDialplanPath, dialplan);
    QCOMPARE(s.ftpHost, host);
    QCOMPARE(s.backup, backup);
    // The other mode's fields stay empty.
    QVERIFY(ftp ? s.localSipPath.isEmpty() && s.localDialplanPath.isEmpty()
                : s.ftpSipName.isEmpty() && s.ftpDialplanName.isEmpty() && s.ftpPort.isEmpty());
}

void TestSettingsFile::sipDriver_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("pjsip");

    QTest::newRow("missing key: chan_sip") << QByteArray("client=off\nbackup=on") << false;
    QTest::newRow("pjsip") << QByteArray("client=off\nsip_driver=pjsip") << true;
    QTest::newRow("pjsip in ftp mode") << QByteArray("client=on\nsip_driver=pjsip\nftp=pbx") << true;
    QTest::newRow("chan_sip") << QByteArray("client=off\nsip_driver=chan_sip") << false;
    QTest::newRow("key in capitals") << QByteArray("SIP_DRIVER=pjsip") << true;
    // Unlike protocol, the sip_driver value is neither trimmed nor case-folded: only an exact
    // "pjsip" gives Pjsip, and anything else leaves chan_sip.
    QTest::newRow("value compared exactly") << QByteArray("sip_driver=PJSIP") << false;
    QTest::newRow("blank after equals") << QByteArray("sip_driver= pjsip") << false;
    QTest::newRow("first line wins") << QByteArray("sip_driver=chan_sip\nsip_driver=pjsip") << false;
}

void TestSettingsFile::sipDriver()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, pjsip);
    QCOMPARE(SettingsFile::parse(TextFile::splitLines(file)).sipDriver == SipDriver::Pjsip, pjsip);
}

void TestSettingsFile::serialize_data()
{
    QTest::addColumn<ProgramSettings>("settings");
    QTest::addColumn<QByteArray>("file");

    ProgramSettings local;
    local.mode = SourceMode::Local;
    local.localSipPath = QStringLiteral("/etc/asterisk/sip.conf");
    local.localDialplanPath = QStringLiteral("/etc/asterisk/extensions.conf");
    // A field of the other mode, set so the row proves serialize leaves it out.
    local.ftpHost = QStringLiteral("pbx"); // not written in local mode
    local.backup = true;
    // Local mode writes five lines in a fixed order, each ending in CRLF including the last:
    // client, sip_base, extensions, backup, sip_driver.
    QTest::newRow("local") << local
                           << QByteArray("client=off\r\nsip_base=/etc/asterisk/sip.conf\r\n"
                                         "extensions=/etc/asterisk/extensions.conf\r\nbackup=on\r\nsip_driver=chan_sip\r\n");

    ProgramSettings ftp;
    ftp.mode = SourceMode::Ftp;
    ftp.ftpSipName = QStringLiteral("sip.conf");
    ftp.ftpDialplanName = QStringLiteral("extensions.conf");
    ftp.ftpHost = QStringLiteral("10.0.0.5");
    ftp.ftpPort = QStringLiteral("21");
    ftp.localSipPath = QStringLiteral("/x"); // not written in FTP mode
    // FTP mode adds ftp, port and protocol between extensions and backup. backup was never set
    // here and is written as off.
    QTest::newRow("ftp") << ftp
                         << QByteArray("client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\n"
                                       "ftp=10.0.0.5\r\nport=21\r\nprotocol=ftp\r\nbackup=off\r\nsip_driver=chan_sip\r\n");

    // A copy of the FTP settings in which only the port and protocol change, so the output differs
    // only in the port and protocol lines.
    ProgramSettings sftp = ftp;
    sftp.ftpPort = QStringLiteral("22");
    sftp.protocol = TransferProtocol::Sftp;
    QTest::newRow("sftp") << sftp
                          << QByteArray("client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\n"
                                        "ftp=10.0.0.5\r\nport=22\r\nprotocol=sftp\r\nbackup=off\r\nsip_driver=chan_sip\r\n");

    // Only the path is set, so a default ProgramSettings is written as local mode with backup off
    // and an empty "extensions=" line. The non-ASCII path is written as UTF-8 bytes.
    ProgramSettings cyrillic;
    cyrillic.localSipPath = QStringLiteral("/home/админ/sip.conf");
    QTest::newRow("utf-8 path") << cyrillic
                                << QByteArray("client=off\r\nsip_base=/home/\xd0\xb0\xd0\xb4\xd0\xbc\xd0\xb8\xd0\xbd"
                                              "/sip.conf\r\nextensions=\r\nbackup=off\r\nsip_driver=chan_sip\r\n");

    ProgramSettings pjsip;
    pjsip.localSipPath = QStringLiteral("/etc/asterisk/pjsip.conf");
    pjsip.sipDriver = SipDriver::Pjsip;
    QTest::newRow("pjsip") << pjsip
                           << QByteArray("client=off\r\nsip_base=/etc/asterisk/pjsip.conf\r\nextensions=\r\n"
                                         "backup=off\r\nsip_driver=pjsip\r\n");
}

void TestSettingsFile::serialize()
{
    QFETCH(ProgramSettings, settings);
    QFETCH(QByteArray, file);
    // The joined output is compared byte for byte, so any change in key order, spelling or line
    // ending breaks this row.
    QCOMPARE(TextFile::joinCrLf(SettingsFile::serialize(settings)), file);

    // What is written reads back as the same settings of the selected mode.
    const ProgramSettings back = SettingsFile::parse(TextFile::splitLines(file));
    // backup round-trips only because serialize always writes it: parsing a file with no backup
    // line would give on instead.
    QCOMPARE(back.mode, settings.mode);
    QCOMPARE(back.backup, settings.backup);
    QCOMPARE(back.sipDriver, settings.sipDriver);
    // Only the selected mode's fields are compared, since parse leaves the other mode's fields
    // empty.
    if (settings.mode == SourceMode::Local) {
        QCOMPARE(back.localSipPath, settings.localSipPath);
    } else {
        QCOMPARE(back.ftpHost, settings.ftpHost);
        QCOMPARE(back.protocol, settings.protocol);
    }
}

void TestSettingsFile::protocol_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TransferProtocol>("protocol");
    QTest::addColumn<QByteArray>("unknown");
    // Without a protocol key the transfer protocol is plain FTP and nothing is reported as
    // unknown.
    QTest::newRow("missing is ftp") << QByteArray("client=on") << TransferProtocol::Ftp << QByteArray();
    QTest::newRow("ftp") << QByteArray("protocol=ftp") << TransferProtocol::Ftp << QByteArray();
    QTest::newRow("ftps") << QByteArray("protocol=ftps") << TransferProtocol::Ftps << QByteArray();
    // The key is matched in any case, and the value is trimmed and compared without regard to
    // case.
    QTest::newRow("sftp, any case, blanks") << QByteArray("Protocol= SFTP ") << TransferProtocol::Sftp
                                            << QByteArray();
    QTest::newRow("empty is ftp") << QByteArray("protocol=") << TransferProtocol::Ftp << QByteArray();
    // Never a guess that could mean clear text.
    QTest::newRow("unknown") << QByteArray("protocol=scp") << TransferProtocol::Ftp << QByteArray("scp");
    // In local mode the protocol key is not read at all, so even an unknown value leaves
    // unknownProtocol empty.
    QTest::newRow("local mode reads none") << QByteArray("client=off\nprotocol=scp") << TransferProtocol::Ftp
                                           << QByteArray();
}

void TestSettingsFile::protocol()
{
    QFETCH(QByteArray, file);
    QFETCH(TransferProtocol, protocol);
    QFETCH(QByteArray, unknown);
    const ProgramSettings s = SettingsFile::parse(TextFile::splitLines(file));
    QCOMPARE(s.protocol, protocol);
    // unknownProtocol holds the raw value that was not recognised, and stays empty for a missing,
    // empty or known value.
    QCOMPARE(s.unknownProtocol, unknown);
}


// No widgets are created, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
