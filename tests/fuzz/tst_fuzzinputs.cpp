// The fuzz targets' properties over the committed inputs: the seeds of each
// target and every input that once broke one (fuzz/regressions/TARGET/).
#include "FuzzChecks.h"

#include <QDir>
#include <QtTest>

class TestFuzzInputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTargetHasSeeds();
    void propertiesHold_data();
    void propertiesHold();
};

// Every target needs at least one file in its corpus folder, or propertiesHold_data would add no
// rows for it and the target would go untested without anyone noticing; the failure message is the
// target's name.
void TestFuzzInputs::everyTargetHasSeeds()
{
    for (const FuzzChecks::Target &target : FuzzChecks::targets()) {
        const QDir seeds(QStringLiteral(VESTARO_FUZZ_DIR "/corpus/") + QLatin1String(target.name));
        QVERIFY2(!seeds.entryList(QDir::Files).isEmpty(), target.name);
    }
}

// Builds one row for each file in both the corpus and regressions folders of every target; the row
// name target/kind/file keeps rows unique across targets and folders.
void TestFuzzInputs::propertiesHold_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("path");
    for (const FuzzChecks::Target &target : FuzzChecks::targets()) {
        for (const char *kind : {"corpus", "regressions"}) {
            const QDir dir(QStringLiteral(VESTARO_FUZZ_DIR "/") + QLatin1String(kind) + QLatin1Char('/')
                           + QLatin1String(target.name));
            // Hidden is included so that dot-named input files are run too.
            for (const QString &file : dir.entryList(QDir::Files | QDir::Hidden)) {
                const QByteArray row = QByteArray(target.name) + '/' + kind + '/' + file.toUtf8();
                QTest::newRow(row.constData()) << QByteArray(target.name) << dir.filePath(file);
            }
        }
    }
}

void TestFuzzInputs::propertiesHold()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // find returns the target's check; an empty result means every property held, and anything
    // else is the description shown as the failure.
    const QString broken = FuzzChecks::find(target)(data);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

QTEST_GUILESS_MAIN(TestFuzzInputs)
#include "tst_fuzzinputs.moc"
