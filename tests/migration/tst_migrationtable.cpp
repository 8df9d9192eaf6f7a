/*
 * Checks the chan_sip-to-pjsip migration table against the list file it is built from and against
 * the option lists. The first test counts the list's meaningful lines and expects exactly that
 * many entries. The second checks that each entry's key is a chan_sip peer or general key and that
 * it has a note. It also checks that the entry names either no option (Note and Type rules) or an
 * object and option PJSIP knows. The last test looks keys up with find.
 */
#include "migration/MigrationTable.h"
#include "validation/OptionLists.h"

#include <QtTest>

// The table is data: every line of it must be read, name a key chan_sip
// reads in a number's section and an option the PJSIP object has.
class TestMigrationTable : public QObject
{
    Q_OBJECT

private slots:
    void everyLineIsRead()
    {
        QFile file(QStringLiteral(VESTARO_SOURCE_DIR "/src/migration/lists/chan_sip-to-pjsip.conf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        int lines = 0;
        // After trimming, blank lines and lines beginning with ';' are skipped, so an indented
        // comment is not counted either.
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (!line.isEmpty() && !line.startsWith(';'))
                ++lines;
        }
        QCOMPARE(MigrationTable::entries().size(), lines);
    }

    void keysAndOptionsExist()
    {
        const auto &peerKeys = OptionLists::chanSipKeys(OptionLists::SipSection::Peer);
        const auto &generalKeys = OptionLists::chanSipKeys(OptionLists::SipSection::General);
        for (const MigrationTable::Entry &entry : MigrationTable::entries()) {
            // allowguest is a [general] key a number's section may still hold.
            QVERIFY2(peerKeys.contains(entry.key) || generalKeys.contains(entry.key), entry.key.constData());
            QVERIFY2(!entry.note.isEmpty(), entry.key.constData());
            // Note and Type entries must leave the option empty and are not looked up as PJSIP
            // options.
            if (entry.rule == MigrationTable::Rule::Note || entry.rule == MigrationTable::Rule::Type) {
                QVERIFY2(entry.option.isEmpty(), entry.key.constData());
                continue;
            }
            // A negative type fails the row and names the unknown object.
            const int type = OptionLists::pjsipType(entry.object);
            QVERIFY2(type >= 0, entry.object.constData());
            QVERIFY2(OptionLists::pjsipOptions(type).contains(entry.option),
                     (entry.key + " -> " + entry.object + '.' + entry.option).constData());
        }
    }

    void lookup_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("option");
        // DtmfMode finds dtmf_mode, so find ignores letter case. An empty option is an entry with
        // no option, and "-" means find must return null.
        QTest::newRow("letter case") << QByteArray("DtmfMode") << QByteArray("dtmf_mode");
        QTest::newRow("old name") << QByteArray("canreinvite") << QByteArray("direct_media");
        QTest::newRow("note only") << QByteArray("call-limit") << QByteArray();
        QTest::newRow("not in the table") << QByteArray("videosupport") << QByteArray("-");
    }
    void lookup()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, option);
        const MigrationTable::Entry *entry = MigrationTable::find(key);
        if (option == "-") {
            QVERIFY(!entry);
            return;
        }
        QVERIFY(entry);
        QCOMPARE(entry->option, option);
    }
};

QTEST_GUILESS_MAIN(TestMigrationTable)
#include "tst_migrationtable.moc"
