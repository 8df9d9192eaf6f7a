/*
 * Builds seeded, repeatable exchange configurations for the benchmarks: generateBase writes a
 * sip.conf and generatePjsipBase a pjsip.conf, each with a matching dialplan from extensionsFor.
 * Both draw every random choice from one QRandomGenerator in a fixed order, so the same count and
 * seed give the same bytes. Adding or moving a draw shifts every later section. kContexts is
 * shared, so each context drawn for a number has a dialplan section of that name.
 */
#include "BaseGenerator.h"

#include <QRandomGenerator>

namespace {

// "Отдел" and "перенесён" in Windows-1251.
const QByteArray kDept = "\xce\xf2\xe4\xe5\xeb";
const QByteArray kMoved = "\xef\xe5\xf0\xe5\xed\xe5\xf1\xb8\xed";

const QByteArray kHead = "; sip.conf of the exchange\n"
                         ";\n"
                         "[general]\n"
                         "context=default\n"
                         "allowguest=no\n"
                         "allowoverlap=no\n"
                         "udpbindaddr=0.0.0.0\n"
                         "tcpenable=no\n"
                         "srvlookup=yes\n"
                         "language=ru\n"
                         "disallow=all\n"
                         "allow=alaw\n"
                         "allow=ulaw\n"
                         "rtptimeout=60\n"
                         "\n"
                         "[authentication]\n"
                         "\n"
                         "[office-phone](!)\n"
                         "type=friend\n"
                         "host=dynamic\n"
                         "nat=no\n"
                         "canreinvite=no\n"
                         "disallow=all\n"
                         "allow=alaw\n"
                         "dtmfmode=rfc2833\n"
                         "\n"
                         "[trunk-city]\n"
                         "type=peer\n"
                         "host=192.0.2.10\n"
                         "context=from-trunk\n"
                         "insecure=port,invite\n"
                         "\n";

const QList<QByteArray> kContexts = {"office", "sales", "night", "local", "city", "intercity"};

// Declared here because both generators call it before its definition further down. Both
// declarations sit in the same unnamed namespace of this file, so they resolve to one function.
QByteArray extensionsFor();

} // namespace

GeneratedBase generateBase(int numberCount, quint32 seed)
{
    QRandomGenerator random(seed);
    GeneratedBase out;
    // About 240 bytes a number is only a capacity hint. A longer base still grows the buffer as
    // needed.
    out.sipConf.reserve(qsizetype(numberCount) * 240 + kHead.size());
    out.sipConf += kHead;
    out.numbers.reserve(numberCount);
    // Each of these numbers gets a second section at the end of the file, so its name occurs twice
    // in the file. out.numbers still lists it once.
    QList<QByteArray> seconds; // numbers that get a second section at the end

    // random.bounded(100) gives 0 to 99, so percent(3) is true for 0, 1 and 2, which is three
    // chances in a hundred.
    auto percent = [&random](int p) { return int(random.bounded(100)) < p; };
    for (int i = 0; i < numberCount; ++i) {
        const QByteArray n = QByteArray::number(20000 + i);
        out.numbers.append(n);
        QByteArray &s = out.sipConf;
        // A comment line before every tenth number: i = 0, 10, 20 write sections 0, 1, 2.
        if (i % 10 == 0)
            s += "; " + kDept + " " + QByteArray::number(i / 10) + "\n";
        // Odd numbers inherit the template, as in "[20001](office-phone)". Even ones carry all
        // their keys themselves.
        s += "[" + n + "]" + (i % 2 ? QByteArray("(office-phone)") : QByteArray()) + "\n";
        s += percent(3) ? "type=peer\n" : "type=friend\n";
        s += percent(2) ? "host=192.0.2." + QByteArray::number(random.bounded(1, 250)) + "\n" : "host=dynamic\n";
        // Nested draws: a second draw happens only when the first misses, so nat=yes comes out at
        // about 98% × 30%.
        s += percent(2) ? "nat=never\n" : (percent(30) ? "nat=yes\n" : "nat=no\n");
        s += "canreinvite=no\n";
        // bounded(6) gives an index from 0 to 5 into the six contexts.
        const QByteArray &context = kContexts[random.bounded(kContexts.size())];
        s += percent(5) ? "context = " + context + " ; " + kMoved + "\n" : "context=" + context + "\n";
        s += percent(1) ? QByteArray("username=\n") : "username=" + n + "\n";
        // A random 32-bit value written in base 36.
        s += percent(2) ? QByteArray("secret=\n") : "secret=" + QByteArray::number(random.generate(), 36) + "\n";
        s += "disallow=all\nallow=alaw\nallow=ulaw\ndtmfmode=rfc2833\n";
        s += "callerid=\"" + kDept + " " + n + "\" <" + n + ">\n";
        // Only numbers whose index divides by three get a mailbox.
        if (i % 3 == 0)
            s += "mailbox=" + n + "@default\n";
        s += "\n";
        if (percent(1))
            seconds.append(n);
    }
    for (const QByteArray &n : seconds)
        out.sipConf += "[" + n + "]\ncallgroup=1\npickupgroup=1\n\n";

    out.extensionsConf = extensionsFor();
    return out;
}

GeneratedBase generatePjsipBase(int numberCount, quint32 seed)
{
    QRandomGenerator random(seed);
    GeneratedBase out;
    // About 300 bytes a number plus 1024 for the header, again only a capacity hint.
    out.sipConf.reserve(qsizetype(numberCount) * 300 + 1024);
    // trunk-city appears twice, once as an endpoint and once as an aor of the same name, the way
    // the auth and aor sections below share a number's name.
    out.sipConf += "; pjsip.conf of the exchange\n"
                   "[transport-udp]\ntype=transport\nprotocol=udp\nbind=0.0.0.0\n\n"
                   "[office-phone](!)\ntype=endpoint\ndisallow=all\nallow=alaw\ndirect_media=no\n"
                   "rtp_symmetric=yes\nforce_rport=yes\nrewrite_contact=yes\n\n"
                   "[trunk-city]\ntype=endpoint\ncontext=from-trunk\ndisallow=all\nallow=alaw\naors=trunk-city\n\n"
                   "[trunk-city]\ntype=aor\ncontact=sip:192.0.2.10\n\n";
    out.numbers.reserve(numberCount);
    QList<QByteArray> additions;
    auto percent = [&random](int p) { return int(random.bounded(100)) < p; };
    for (int i = 0; i < numberCount; ++i) {
        const QByteArray n = QByteArray::number(20000 + i);
        out.numbers.append(n);
        QByteArray &s = out.sipConf;
        if (i % 10 == 0)
            s += "; " + kDept + " " + QByteArray::number(i / 10) + "\n";
        const QByteArray &context = kContexts[random.bounded(kContexts.size())];
        // Odd numbers get only the header and take their type and codecs from the template. Even
        // ones set them inline.
        if (i % 2) {
            s += "[" + n + "](office-phone)\n";
        } else {
            s += "[" + n + "]\ntype=endpoint\ndisallow=all\n";
            s += percent(2) ? QByteArray("allow=\n") : QByteArray("allow=alaw,ulaw\n");
        }
        s += percent(5) ? "context = " + context + " ; " + kMoved + "\n" : "context=" + context + "\n";
        s += "auth=" + n + "\naors=" + n + "\ncallerid=\"" + kDept + " " + n + "\" <" + n + ">\n";
        if (i % 3 == 0)
            s += "mailboxes=" + n + "@default\n";
        s += "\n[" + n + "]\ntype=auth\nauth_type=userpass\n";
        s += percent(1) ? QByteArray("username=\n") : "username=" + n + "\n";
        s += "password=" + QByteArray::number(random.generate(), 36) + "\n\n";
        s += "[" + n + "]\ntype=aor\n";
        // About 2% of the aors are left without max_contacts.
        s += percent(2) ? QByteArray() : QByteArray("max_contacts=1\n");
        s += "remove_existing=yes\n\n";
        if (percent(1))
            additions.append(n);
    }
    // A "(+...)" section adds keys to an endpoint already defined above instead of defining a new
    // one.
    for (const QByteArray &n : additions)
        out.sipConf += "[" + n + "](+type=endpoint)\ncall_group=1\npickup_group=1\n\n";
    out.extensionsConf = extensionsFor();
    return out;
}

namespace {

// One section per context, each dialing any five-digit extension starting with 2, and a from-trunk
// section that sends calls to office, 20000.
QByteArray extensionsFor()
{
    QByteArray out = "[general]\nstatic=yes\n\n";
    for (const QByteArray &c : kContexts)
        out += "[" + c + "]\nexten => _2XXXX,1,Dial(SIP/${EXTEN},30)\n\n";
    out += "[from-trunk]\nexten => s,1,Goto(office,20000,1)\n";
    return out;
}

} // namespace
