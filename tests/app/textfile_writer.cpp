// The writer the crash test kills: it replaces TARGET through the text layer
// with the content of FIRST, then SECOND, then FIRST again, and so on until it
// is killed. It prints "writing" once it has read both and is about to write,
// and "saved" after each save.
//
//   textfile_writer TARGET FIRST SECOND
#include "app/TextFile.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    const QString target = QString::fromLocal8Bit(argv[1]);
    // Mapped, not read: a writer started 200 times should not copy 40 MB each time.
    QFile sources[2];
    QByteArray contents[2];
    for (int i = 0; i < 2; ++i) {
        sources[i].setFileName(QString::fromLocal8Bit(argv[2 + i]));
        const uchar *bytes = sources[i].open(QIODevice::ReadOnly) ? sources[i].map(0, sources[i].size()) : nullptr;
        if (!bytes)
            return 2;
        contents[i] = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(sources[i].size()));
    }
    std::puts("writing");
    std::fflush(stdout);
    for (int turn = 0;; turn ^= 1) {
        QString error;
        if (!TextFile::writeAll(target, contents[turn], &error)) {
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            return 1;
        }
        std::puts("saved");
        std::fflush(stdout);
    }
}
