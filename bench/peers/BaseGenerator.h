#pragma once

#include <QByteArray>
#include <QList>

// A sip.conf as an exchange of the given size has it: a [general] section,
// templates and trunks, then one section per number with the usual keys
// (a template reference on some, comments in Windows-1251 now and then, blank
// lines between sections, a few wrong or empty values for the check to
// repair), and a few numbers with a second section further down. LF line ends.
struct GeneratedBase {
    QByteArray sipConf;
    QByteArray extensionsConf;
    QList<QByteArray> numbers; // every number once, in file order of first appearance
};

GeneratedBase generateBase(int numberCount, quint32 seed = 1);

// The same exchange as pjsip.conf (in sipConf): a transport and templates,
// then three sections per number (endpoint, half of them through a template;
// auth; aor), a few with an empty user name or an aor without max_contacts
// for the check to repair, and a few endpoints with a "(+)" addition at the end.
GeneratedBase generatePjsipBase(int numberCount, quint32 seed = 1);
