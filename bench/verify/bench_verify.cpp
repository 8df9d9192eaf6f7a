// Numbers verified per second: 10 000 chan_sip numbers compared with the
// scripted exchange (on a thread of its own, answering each question as soon
// as it has read it). "verify" is the whole comparison (questions with
// ActionIDs, 16 out at a time, answers routed and compared); the floor sends
// the same questions over a bare socket, as many out at a time, and only
// counts the answers' ends. The comparison should stay within 3 times the floor.
//
//   bench_verify [runs]      (default 7; prints medians, numbers per second and the ratio)
#include "BenchSupport.h"
#include "FakeAmiServer.h"

#include "ami/AmiSession.h"
#include "verify/ExchangeClient.h"
#include "verify/VerifyRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kNumbers = 10000;
constexpr double kLimit = 3.0;

QByteArray number(int i)
{
    return QByteArray::number(100000 + i);
}

// The scripted exchange on its own thread, as a real one is another process.
class ServerThread : public QThread
{
public:
    quint16 port = 0;
    FakeAmiServer *server = nullptr;

protected:
    void run() override
    {
        FakeAmiServer s;
        FakeAmiServer::Exchange running;
        for (int i = 0; i < kNumbers; ++i)
            running.sipPeers.insert(number(i), FakeAmiServer::sipPeer("office"));
        s.setLoaded(running);
        server = &s;
        port = s.port();
        exec();
        server = nullptr;
    }
};

double cpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

bool logIn(AmiSession *session, quint16 port)
{
    AmiSettings settings;
    settings.AmiHost = "127.0.0.1";
    settings.AmiPort = QByteArray::number(port);
    settings.AmiUser = FakeAmiServer::kUser;
    settings.AmiPassword = FakeAmiServer::kSecret;
    QEventLoop loop;
    bool ok = false;
    QObject::connect(session, &AmiSession::loginAccepted, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    session->AmiLogin(settings, false);
    loop.exec();
    return ok;
}

// The floor: the same questions, kInFlight out at a time, answers counted by
// their ends and nothing else done with them.
double floorRun(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return -1;
    socket.write("Action: Login\r\nUsername: admin\r\nSecret: s3cret\r\n\r\n");
    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    int answered = 0; // the login's answer and events end in one empty line each: not counted
    QByteArray tail;
    const auto ask = [&] {
        while (sent < kNumbers && sent - answered < ExchangeClient::kInFlight) {
            socket.write("Action: SIPshowpeer\r\nPeer: " + number(sent) + "\r\nActionID: " + QByteArray::number(sent)
                         + "\r\n\r\n");
            ++sent;
        }
    };
    ask();
    QEventLoop loop;
    QObject::connect(&socket, &QIODevice::readyRead, &loop, [&] {
        tail += socket.readAll();
        // chan_sip's answer ends with two empty lines: count the pair.
        qsizetype at = 0;
        for (qsizetype end = tail.indexOf("\r\n\r\n\r\n", at); end >= 0; end = tail.indexOf("\r\n\r\n\r\n", at)) {
            ++answered;
            at = end + 6;
        }
        tail.remove(0, at);
        ask();
        if (answered >= kNumbers)
            loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return answered >= kNumbers ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = BenchSupport::runCount(argc, argv);

    ServerThread thread;
    thread.start();
    while (thread.port == 0)
        QThread::msleep(5);

    VerifyRequest request;
    for (int i = 0; i < kNumbers; ++i)
        request.numbers.append(
            Verify::chanSipPeer(number(i), {{{"host", "dynamic"}, {"secret", "s"}, {"context", "office"}}}, {}));

    QList<double> walls, cpus, floors, ratios;
    for (int run = 0; run < runs; ++run) {
        const double f = floorRun(thread.port);
        AmiSession session;
        if (f < 0 || !logIn(&session, thread.port)) {
            std::fprintf(stderr, "the scripted exchange did not answer\n");
            return 2;
        }
        ExchangeClient client(&session);
        VerifyRun verify(&client);
        std::optional<VerifyResult> result;
        QEventLoop loop;
        QObject::connect(&verify, &VerifyRun::finished, &loop, [&](const VerifyResult &r) {
            result = r;
            loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = cpuMillis();
        verify.start(request);
        if (!result)
            loop.exec();
        const double wall = double(timer.nsecsElapsed()) / 1e6;
        const double cpu = cpuMillis() - cpu0;
        if (!result || !result->matches() || result->numbersMatching != kNumbers) {
            std::fprintf(stderr, "the comparison did not match as it should\n");
            return 2;
        }
        session.closeConnection();
        walls.append(wall);
        cpus.append(cpu);
        floors.append(f);
        ratios.append(wall / f);
        std::printf("run %d: verify %.1f ms (%.0f numbers/s, CPU of both sides %.1f ms), floor %.1f ms, ratio %.2f\n",
                    run + 1, wall, kNumbers / wall * 1000, cpu, f, wall / f);
    }
    thread.quit();
    thread.wait();

    const double wall = BenchSupport::median(walls);
    const double ratio = BenchSupport::median(ratios);
    std::printf("%d numbers, %d runs, %d questions in flight\n", kNumbers, runs, ExchangeClient::kInFlight);
    std::printf("median verify %.1f ms = %.0f numbers/s (CPU %.1f ms), median floor %.1f ms, median ratio %.2f "
                "(limit %.1f): %s\n",
                wall, kNumbers / wall * 1000, BenchSupport::median(cpus), BenchSupport::median(floors), ratio, kLimit,
                ratio <= kLimit ? "within" : "OVER");
    return ratio <= kLimit ? 0 : 1;
}
