// What each finding says. Errors end in what Asterisk then does to the file
// or the object; warnings in what it skips.
#include "validation/CheckRun.h"

#include "app/DisplayText.h"
#include "validation/ConfigSyntax.h"

namespace ConfigCheck {

// Fifteen rules are errors; any rule without a case here falls to the default and is a warning.
Severity severityOf(Rule rule)
{
    switch (rule) {
    case Rule::UnclosedHeader:
    case Rule::UnclosedList:
    case Rule::MissingBase:
    case Rule::AppendToMissing:
    case Rule::LineBeforeSection:
    case Rule::BadEscape:
    case Rule::IncludeMissing:
    case Rule::IncludeTooDeep:
    case Rule::StrayCommentEnd:
    case Rule::UnclosedComment:
    case Rule::PjsipDuplicate:
    case Rule::PjsipSecondSingle:
    case Rule::IdentifyWithoutEndpoint:
    case Rule::IdentifyWithoutMatch:
    case Rule::AuthWithoutUsername:
        return Severity::Error;
    default:
        return Severity::Warning;
    }
}

// Decodes the finding's byte fields a, b and c in the file's encoding and fills them into the
// rule's text; related is a line number and is filled in as a number.
QString findingText(const PendingFinding &f, bool cp1251)
{
    const auto text = [cp1251](const QByteArray &bytes) {
        return DisplayText::decode(bytes, cp1251 ? DisplayText::Encoding::Cp1251 : DisplayText::Encoding::Utf8);
    };
    // All three fields are decoded up front, whether or not the rule's text uses them.
    const QString a = text(f.a);
    const QString b = text(f.b);
    const QString c = text(f.c);
    // Appended only by the errors that make Asterisk refuse the whole file; the other errors name
    // their own outcome in their text.
    const QString refused = QStringLiteral(": Asterisk не примет файл");
    switch (f.rule) {
    case Rule::UnclosedHeader:
        return QStringLiteral("нет закрывающей «]»") + refused;
    case Rule::UnclosedList:
        return QStringLiteral("нет закрывающей «)» у списка шаблонов") + refused;
    // a is the base template, b the section. The hint is added when the base's first or last byte
    // is blank: for "( base)", a is " base". An empty a gets no hint, and the isEmpty check keeps
    // front and back from being called on it.
    case Rule::MissingBase: {
        const QByteArrayView base(f.a);
        const bool blank = !base.isEmpty() && (ConfigSyntax::isBlank(base.front()) || ConfigSyntax::isBlank(base.back()));
        return QStringLiteral("шаблона [%1] нет выше раздела [%2]").arg(a, b)
            + (blank ? QStringLiteral(" (пробел в списке шаблонов входит в имя)") : QString()) + refused;
    }
    // An empty b stands for a bare "(+)"; otherwise b is the text after "+", and both %2 in the
    // text take it.
    case Rule::AppendToMissing:
        return f.b.isEmpty() ? QStringLiteral("«(+)»: раздела [%1] выше нет").arg(a) + refused
                             : QStringLiteral("«(+%2)»: раздела [%1] с %2 выше нет").arg(a, b) + refused;
    case Rule::LineBeforeSection:
        return QStringLiteral("строка до первого раздела") + refused;
    case Rule::BadEscape:
        return QStringLiteral("«\\» в начале строки без знака за ним") + refused;
    case Rule::IncludeMissing:
        return QStringLiteral("#include: файл «%1» не найден").arg(a) + refused;
    // The chained arg fills %1 with the file name, then the lowest remaining placeholder, %2, with
    // the depth limit.
    case Rule::IncludeTooDeep:
        return QStringLiteral("#include «%1»: больше %2 вложенных включений (файл включает сам себя?)")
                   .arg(a)
                   .arg(ConfigSyntax::kMaxIncludeDepth)
            + refused;
    // These two are errors but carry no refused suffix: Asterisk keeps the file and skips lines.
    case Rule::StrayCommentEnd:
        return QStringLiteral("«--;» без открывающего «;--»: Asterisk пропустит всё ниже до следующего «;--»");
    case Rule::UnclosedComment:
        return QStringLiteral("комментарий «;--» не закрыт: Asterisk пропустит всё до конца файла");
    case Rule::NotAssignment:
        return QStringLiteral("строка без «=»: Asterisk её пропустит");
    case Rule::NoName:
        return QStringLiteral("перед «=» нет имени: Asterisk пропустит строку");
    case Rule::UnknownDirective:
        return QStringLiteral("неизвестная директива «#%1»: Asterisk её пропустит").arg(a);
    case Rule::DirectiveWithoutArgument:
        return QStringLiteral("«#%1» без имени файла: Asterisk пропустит строку").arg(a);
    case Rule::IncludesNotChecked:
        return QStringLiteral("файлы #include в режиме FTP не проверяются");
    case Rule::ExecNotChecked:
        return QStringLiteral("#exec: вывод программы не проверяется (Asterisk выполняет #exec только при "
                              "execincludes = yes в asterisk.conf)");
    // a holds the section and b the trailing text, so they are passed swapped: %1 is the text, %2
    // the section.
    case Rule::IgnoredAfterHeader:
        return QStringLiteral("текст «%1» после заголовка [%2] Asterisk не учтёт").arg(b, a);
    case Rule::ListAfterBlank:
        return QStringLiteral("«%1» отделено от «]» пробелом: Asterisk не учтёт этот список шаблонов раздела [%2]")
            .arg(b, a);
    case Rule::BlankAtNameEdge:
        return QStringLiteral("пробел по краю имени раздела [%1]: Asterisk оставит его в имени").arg(a);
    // The same limit that ConfigSyntax applies when it flags the line.
    case Rule::LongLine:
        return QStringLiteral("строка длиннее %1 байт: Asterisk её пропустит").arg(ConfigSyntax::kMaxLineLength);
    case Rule::LoneCr:
        return QStringLiteral("одиночный CR без LF: Asterisk видит конец строки только в LF и читает строки до него "
                              "как одну");
    case Rule::NulByte:
        return QStringLiteral("нулевой байт в строке: Asterisk не читает строку дальше него");
    case Rule::SipNoType:
        return QStringLiteral("раздел [%1] без type: chan_sip его пропустит").arg(a);
    case Rule::SipUnknownType:
        return QStringLiteral("раздел [%1]: type=%2, а не peer, user или friend: chan_sip его пропустит").arg(a, b);
    case Rule::SipUnknownKey:
        return QStringLiteral("chan_sip не знает параметра «%1» в разделе [%2]: строка будет пропущена").arg(a, b);
    case Rule::ContextMissing:
        return QStringLiteral("контекста «%1» нет в плане набора").arg(a);
    // arg(a, b) fills %1 and both %2; the second arg fills %3 with the line of the first section
    // of that name.
    case Rule::PjsipDuplicate:
        return QStringLiteral("второй раздел [%1] типа %2 (первый в строке %3): Asterisk не загрузит ни одного "
                              "объекта типа %2")
            .arg(a, b)
            .arg(f.related);
    // The placeholders stand out of order in the text, %2 before %1; arg fills them by number, not
    // by position.
    case Rule::PjsipSecondSingle:
        return QStringLiteral("второй раздел типа %2 — [%1] (первый в строке %3): Asterisk не загрузит %2")
            .arg(a, b)
            .arg(f.related);
    case Rule::IdentifyWithoutEndpoint:
        return QStringLiteral("identify [%1] без endpoint: Asterisk не создаст этот объект").arg(a);
    case Rule::IdentifyWithoutMatch:
        return QStringLiteral("identify [%1] без match, match_header или match_request_uri: Asterisk не создаст "
                              "этот объект")
            .arg(a);
    case Rule::AuthWithoutUsername:
        return QStringLiteral("auth [%1] без username: Asterisk не создаст этот объект").arg(a);
    case Rule::PjsipNoType:
        return QStringLiteral("раздел [%1] без type: Asterisk его пропустит").arg(a);
    case Rule::PjsipUnknownType:
        return QStringLiteral("раздел [%1]: в pjsip.conf нет типа «%2»: Asterisk его пропустит").arg(a, b);
    // a is the option, b the type and c the object that will not be created.
    case Rule::PjsipUnknownOption:
        return QStringLiteral("у типа %2 нет параметра «%1» (Asterisk 22): объект [%3] не будет создан").arg(a, b, c);
    // a is where the reference stands, b the missing section and c the type it should have.
    case Rule::PjsipDanglingReference:
        return QStringLiteral("%1: нет раздела [%2] типа %3").arg(a, b, c);
    case Rule::PjsipNoContacts:
        return QStringLiteral("aor [%1]: max_contacts 0 и нет contact: endpoint [%2] не сможет зарегистрироваться")
            .arg(a, b);
    case Rule::DialplanUnknownInclude:
        return QStringLiteral("include => %1: контекста «%1» нет в плане набора").arg(a);
    // The fourth field: a nonzero related gives "строка 12" for related 12; zero means the earlier
    // entry is in a same-named section above, which has no single line to point to.
    case Rule::DialplanDuplicate:
        return QStringLiteral("добавочный %1 с приоритетом %2 уже есть в контексте [%3] (%4): Asterisk пропустит "
                              "эту строку")
            .arg(a, b, c,
                 f.related ? QStringLiteral("строка %1").arg(f.related) : QStringLiteral("в разделе с тем же именем выше"));
    case Rule::DialplanNoExtension:
        return QStringLiteral("«%1» без добавочного выше в разделе: Asterisk пропустит строку").arg(a);
    case Rule::DialplanBadPriority:
        return QStringLiteral("неверный приоритет «%1»: Asterisk пропустит строку").arg(a);
    case Rule::DialplanUnclosedLabel:
        return QStringLiteral("метка без «)»: Asterisk пропустит строку");
    case Rule::DialplanUnknownGeneral:
        return QStringLiteral("«%1» в [general] план набора не читает (static, writeprotect, autofallthrough, "
                              "clearglobalvars, extenpatternmatchnew, overrideswitch, userscontext): Asterisk её "
                              "пропустит")
            .arg(a);
    case Rule::DialplanUnknownLine:
        return QStringLiteral("«%1» не строка плана набора (exten, same, include, ignorepat, switch): Asterisk её "
                              "пропустит")
            .arg(a);
    }
    // Reached only when no case above returned; the text is then empty.
    return {};
}

} // namespace ConfigCheck
