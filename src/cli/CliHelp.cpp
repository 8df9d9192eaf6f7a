/*
 * Holds the fixed help and version texts of vestaro-cli, in Russian. overall() gives the usage of
 * the whole program with its command list, options and exit codes, command() gives the usage of
 * one command by name, and version() gives the version and licence lines. The functions only build
 * or look up text and print nothing themselves. The names keyed in command() are the same fifteen
 * commands that overall() lists, with ami and history covering their subcommands. A command added
 * to one list therefore needs an entry in the other as well.
 */
#include "cli/CliHelp.h"

#include "app/Version.h"

#include <QHash>

namespace CliHelp {

// Builds the usage of the whole program. It gives the synopsis and says how the sip/pjsip and
// dialplan files are found: by the options, otherwise by the local paths and sip_driver of
// Vestaro.conf in the current folder, and by explicit copies in FTP mode. Then come one line per
// command, the --dry-run rule for commands that change a file, the global options, and the exit
// codes 0, 1 and 2. These codes are the values of CliOutput's Success, Failure and Usage, so a
// change on either side must keep them matching.
QString overall()
{
    // The text is one QStringLiteral, so it is stored ready-made and returned without building a
    // string at run time; its lines end in a plain line feed. In the command list, spaces pad each
    // description so that all of them start in one column, and a continuation line such as the
    // second line of ami reload is indented to that column. An edited entry has to be padded again
    // by hand, or the list goes ragged; migrate's synopsis is already wider than the column and
    // pushes its description right.
    return QStringLiteral(
        "Использование: vestaro-cli [--sip ФАЙЛ | --pjsip ФАЙЛ] [--dialplan ФАЙЛ] КОМАНДА [ПАРАМЕТРЫ]\n"
        "\n"
        "Номера SIP (sip.conf или pjsip.conf) и план набора (extensions.conf) из командной\n"
        "строки: те же операции, что в окне Vestaro, с теми же результатами и теми же\n"
        "байтами в файлах.\n"
        "\n"
        "Файлы: --sip (chan_sip), --pjsip (PJSIP) и --dialplan, а без них — локальные пути\n"
        "из Vestaro.conf текущего каталога и драйвер из его строки sip_driver. В режиме FTP\n"
        "файлы находятся на станции: укажите их копии явно.\n"
        "\n"
        "Команды:\n"
        "  numbers [--context КОНТЕКСТ] номера базы, по одному в строке\n"
        "  contexts                     контексты плана набора, по одному в строке\n"
        "  show НОМЕР                   строки номера, затем его контекст\n"
        "  set-context НОМЕР КОНТЕКСТ   сменить контекст номера\n"
        "  add НОМЕР ПАРАМЕТРЫ          добавить номер (параметры или шаблон)\n"
        "  delete НОМЕР                 удалить номер\n"
        "  switch СПИСОК КОНТЕКСТ       сменить контекст номеров из файла списка\n"
        "  check                        проверка и исправление базы номеров\n"
        "  export ФАЙЛ [--context К]    записать список номеров в файл\n"
        "  ami reload dialplan|sip|all  перезагрузка на станции через AMI (sip — номера\n"
        "                               выбранного драйвера)\n"
        "  ami command \"ТЕКСТ\"          команда консоли станции через AMI\n"
        "  check-config [--pjsip ФАЙЛ]  проверка файлов, как их прочтёт Asterisk\n"
        "  history [--file ИМЯ] [-n N]  история изменений файлов, новые сверху\n"
        "  history show ИЗМЕНЕНИЕ       одно изменение как унифицированный diff\n"
        "  undo ИЗМЕНЕНИЕ               отменить изменение\n"
        "  verify [НОМЕР...]            сверить номера (и контексты) со станцией через AMI\n"
        "  migrate --to ФАЙЛ НОМЕРА|--all  перенести номера из sip.conf в pjsip.conf\n"
        "\n"
        "Команды, которые меняют файл, принимают --dry-run: ничего не записывают и\n"
        "показывают изменения как унифицированный diff.\n"
        "\n"
        "  --sip ФАЙЛ        файл номеров chan_sip (sip.conf)\n"
        "  --pjsip ФАЙЛ      файл номеров PJSIP (pjsip.conf)\n"
        "  --dialplan ФАЙЛ   файл плана набора\n"
        "  -h, --help        эта справка; vestaro-cli КОМАНДА --help — справка по команде\n"
        "  -v, --version     версия\n"
        "\n"
        "Коды выхода: 0 — успех, 1 — ошибка (текст в стандартном потоке ошибок),\n"
        "2 — ошибка в командной строке.\n");
}

// Returns the help of one command. Each text opens with the synopsis, and with its second form
// where there is one, then says what the command reads, prints, writes and exits with. The name
// must match a key exactly, including case. Keys are single command words, so "history show" has
// no text of its own and is described inside "history", just as "ami reload" and "ami command" are
// described inside "ami".
QString command(const QString &name)
{
    // A function-local static: it is built on the first call and kept for the life of the program,
    // and C++ makes that first initialisation thread-safe. The order of the entries means nothing,
    // since lookups go by hash. Some texts spell out record formats that code in this document
    // prints. The history entry's ID<TAB>TIME<TAB>OPERATION<TAB>AUTHOR<TAB>FILE is the row that
    // listChanges builds. The migrate entry's NUMBER<TAB>KEY<TAB>NOTE and its exit code 1 for a
    // number not found or not moved match sayReport and migrate(). A change to either side needs
    // the other changed too.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("numbers"),
         QStringLiteral("Использование: vestaro-cli numbers\n"
                        "\n"
                        "       vestaro-cli numbers --context КОНТЕКСТ\n"
                        "\n"
                        "Номера базы в порядке файла, по одному в строке (повторы сохраняются).\n"
                        "С --context — только номера, у которых последняя строка context в\n"
                        "разделах номера называет этот контекст, как фильтр окна.\n")},
        {QStringLiteral("contexts"),
         QStringLiteral("Использование: vestaro-cli contexts\n"
                        "\n"
                        "Контексты плана набора в порядке файла, по одному в строке.\n")},
        {QStringLiteral("show"),
         QStringLiteral("Использование: vestaro-cli show НОМЕР\n"
                        "\n"
                        "Строки номера, как их показывает окно (заголовок и строки раздела без\n"
                        "пустых строк и комментариев), затем строка\n"
                        "context<TAB>ИМЯ<TAB>exists|missing — есть ли контекст в плане набора.\n"
                        "Без строки context в разделе номера эта строка не выводится.\n")},
        {QStringLiteral("set-context"),
         QStringLiteral("Использование: vestaro-cli set-context НОМЕР КОНТЕКСТ [--dry-run]\n"
                        "\n"
                        "Заменяет строку context номера на «context = КОНТЕКСТ». Контекста может не\n"
                        "быть в плане набора (он может быть во включаемом файле): об этом\n"
                        "сообщается, но замена выполняется.\n")},
        {QStringLiteral("add"),
         QStringLiteral("Использование: vestaro-cli add НОМЕР --user ИМЯ --secret-file ФАЙЛ --context КОНТЕКСТ\n"
                        "                  --codec КОДЕК --host ХОСТ [--nat] [--canreinvite] [--dry-run]\n"
                        "       vestaro-cli add НОМЕР --template ФАЙЛ [параметры] [--dry-run]\n"
                        "\n"
                        "Добавляет раздел номера в конец файла, как окно «Создание номера».\n"
                        "Пароль берётся из файла (первая строка) или со стандартного ввода при\n"
                        "--secret-file -, но никогда из командной строки: её видят ps и история.\n"
                        "Параметры, указанные вместе с шаблоном, заменяют его значения;\n"
                        "--no-nat и --no-canreinvite выключают то, что включает шаблон.\n")},
        {QStringLiteral("delete"),
         QStringLiteral("Использование: vestaro-cli delete НОМЕР [--dry-run]\n"
                        "\n"
                        "Удаляет заголовки и строки всех разделов номера; пустые строки и\n"
                        "комментарии остаются.\n")},
        {QStringLiteral("switch"),
         QStringLiteral("Использование: vestaro-cli switch СПИСОК КОНТЕКСТ [--dry-run]\n"
                        "\n"
                        "Массовая смена контекста, как окно «Обработка номеров»: каждая строка\n"
                        "файла СПИСОК — номер, как он записан (пустая строка или пробел в конце не\n"
                        "совпадают ни с одним номером). Выводит журнал окна, строка за строкой;\n"
                        "файл записывается один раз. Код выхода 1, если каких-то номеров нет в\n"
                        "базе: остальные при этом изменены.\n")},
        {QStringLiteral("check"),
         QStringLiteral("Использование: vestaro-cli check [--dry-run]\n"
                        "\n"
                        "Проверка и исправление базы номеров, как окно «Устранение ошибок в базе\n"
                        "номеров SIP». Для каждого номера строка НОМЕР<TAB>ОШИБКИ<TAB>ПУСТЫЕ<TAB>\n"
                        "СОСТОЯНИЕ, затем пустая строка и для каждого исправленного номера —\n"
                        "заменённые строки, как их показывает окно.\n")},
        {QStringLiteral("export"),
         QStringLiteral("Использование: vestaro-cli export ФАЙЛ [--context КОНТЕКСТ] [--dry-run]\n"
                        "\n"
                        "Записывает номера базы в ФАЙЛ, каждый с концом строки CR LF, как экспорт\n"
                        "окна; с --context — только номера этого контекста (см. numbers).\n")},
        {QStringLiteral("migrate"),
         QStringLiteral("Использование: vestaro-cli migrate --to ФАЙЛ_PJSIP [НОМЕР...|--all] [--remove]\n"
                        "                   [--dialplan-rewrite] [--dry-run]\n"
                        "\n"
                        "Переносит номера из sip.conf в ФАЙЛ_PJSIP (создаётся, если его нет):\n"
                        "разделы endpoint, auth, aor (и identify для номера с постоянным адресом)\n"
                        "дописываются в конец файла; шаблоны chan_sip становятся шаблонами PJSIP,\n"
                        "комментарии номера идут с его endpoint. Номер, для которого в файле уже\n"
                        "есть раздел с тем же именем, не переносится (конфликт).\n"
                        "С --remove номера удаляются из sip.conf; с --dialplan-rewrite ссылки на\n"
                        "них в плане набора (SIP/N, SIP_HEADER, SIPPEER) заменяются на PJSIP.\n"
                        "В стандартный поток ошибок — каждый ключ, который не переносится:\n"
                        "НОМЕР<TAB>КЛЮЧ<TAB>ПОЯСНЕНИЕ, конфликты и строки плана набора без замены.\n"
                        "Код выхода 1, если номер не найден или не перенесён.\n")},
        {QStringLiteral("check-config"),
         QStringLiteral("Использование: vestaro-cli check-config [--sip ФАЙЛ | --pjsip ФАЙЛ] [--dialplan ФАЙЛ]\n"
                        "\n"
                        "Проверяет файлы так, как их прочтёт Asterisk: ошибки (Asterisk не примет\n"
                        "файл или объект в нём) и предупреждения (пропустит строку, раздел или\n"
                        "параметр). Проверяются названные файлы, а без них — sip.conf и\n"
                        "extensions.conf из Vestaro.conf; контексты номеров ищутся в плане набора,\n"
                        "если он проверяется тоже. Файлы #include читаются из папки файла.\n"
                        "Каждая находка — строка ФАЙЛ:СТРОКА:ошибка|предупреждение:ТЕКСТ.\n"
                        "Код выхода 1, если есть ошибки.\n")},
        {QStringLiteral("ami"),
         QStringLiteral("Использование: vestaro-cli ami reload dialplan|sip|all [--timeout СЕКУНДЫ]\n"
                        "       vestaro-cli ami command \"ТЕКСТ\" [--timeout СЕКУНДЫ]\n"
                        "\n"
                        "Входит в AMI станции, как консоль окна, выполняет действие, выводит ответ\n"
                        "станции (сообщение с нашим ActionID до пустой строки) и выходит из AMI.\n"
                        "Адрес, порт и вход по MD5 — из amiclient.conf текущего каталога; имя и\n"
                        "пароль — из переменных VESTARO_AMI_USER и VESTARO_AMI_SECRET, а без них\n"
                        "спрашиваются в терминале (пароль без эха).\n"
                        "Код выхода 1: вход не выполнен, ответ «Response: Error» или нет ответа\n"
                        "за --timeout секунд (по умолчанию 10).\n"
                        "reload sip перезагружает номера выбранного драйвера: «sip reload» для\n"
                        "chan_sip, «module reload res_pjsip.so» для PJSIP (--pjsip или\n"
                        "sip_driver=pjsip в Vestaro.conf).\n")},
        {QStringLiteral("verify"),
         QStringLiteral("Использование: vestaro-cli verify [НОМЕР...] [--dialplan-contexts] [--reload]\n"
                        "\n"
                        "Сверяет номера (без НОМЕРов — все номера базы) с тем, что станция\n"
                        "сообщает через AMI: chan_sip — SIPshowpeer (Context, Callerid, Codecs,\n"
                        "Dynamic, SecretExist), PJSIP — PJSIPShowEndpoint (Context, Callerid,\n"
                        "Allow, MaxContacts его aor, Username его auth). С --dialplan-contexts —\n"
                        "ещё и каждый контекст плана набора (ShowDialPlan): все его добавочные и\n"
                        "приоритеты из файла есть на станции.\n"
                        "Значения файла берутся с учётом шаблонов и раздела [general] и\n"
                        "приводятся к виду, в котором их выводит станция.\n"
                        "--reload сначала перезагружает модуль номеров (chan_sip.so или\n"
                        "res_pjsip.so, и pbx_config.so с --dialplan-contexts) действием Reload,\n"
                        "сообщает итог и затем до 10 с переспрашивает то, что ещё расходится.\n"
                        "Каждое расхождение — строка НОМЕР<TAB>ПОЛЕ<TAB>В ФАЙЛЕ<TAB>НА СТАНЦИИ\n"
                        "(для контекста — [КОНТЕКСТ] вместо номера); итог — в стандартный поток\n"
                        "ошибок. Вход в AMI — как у команды ami.\n"
                        "Код выхода 0 — всё совпадает, 1 — есть расхождения или перезагрузка\n"
                        "не удалась.\n")},
        {QStringLiteral("history"),
         QStringLiteral("Использование: vestaro-cli history [--file ИМЯ] [-n N]\n"
                        "       vestaro-cli history show ИЗМЕНЕНИЕ\n"
                        "\n"
                        "Каждая запись файлов программой (окном или vestaro-cli) сохраняется в\n"
                        "истории изменений станции: в репозитории git\n"
                        "$XDG_DATA_HOME/vestaro/history/ИМЯ.git (по умолчанию ~/.local/share),\n"
                        "где ИМЯ — папка файлов, а в режиме FTP — адрес и порт станции.\n"
                        "\n"
                        "history выводит изменения, новые сверху, по одному в строке:\n"
                        "ИЗМЕНЕНИЕ<TAB>ВРЕМЯ<TAB>ОПЕРАЦИЯ<TAB>АВТОР<TAB>ФАЙЛ. --file — только\n"
                        "изменения файла ИМЯ (sip.conf, extensions.conf), -n — не больше N.\n"
                        "history show выводит изменение и его унифицированный diff. ИЗМЕНЕНИЕ —\n"
                        "номер из списка или его начало (не короче 4 знаков).\n")},
        {QStringLiteral("undo"),
         QStringLiteral("Использование: vestaro-cli undo ИЗМЕНЕНИЕ [--dry-run]\n"
                        "\n"
                        "Отменяет изменение: строки, которые оно изменило, получают прежний вид,\n"
                        "а всё, что изменено после него, остаётся. Если после него менялись те же\n"
                        "строки, ничего не записывается и называется первая такая строка.\n"
                        "Отмена записывается в историю как новое изменение.\n")},
    };
    // QHash::value returns a default-constructed, empty QString for a key it does not hold, so any
    // unknown name, such as "list" or "Numbers", yields an empty string. This is the empty result
    // promised for a name that is no command. Unlike operator[], value() never inserts an entry,
    // so the static table stays unchanged by lookups.
    return texts.value(name);
}

// Two lines, each ending in a line feed: the program name with the build's version, then the
// licence, GPL-3.0-or-later.
QString version()
{
    // VESTARO_VERSION is joined to its neighbours by string-literal concatenation inside
    // QStringLiteral, so it must expand to a narrow string literal; a value held in a variable
    // would not compile here.
    return QStringLiteral("vestaro-cli (Vestaro) " VESTARO_VERSION "\n"
                          "Лицензия GPL-3.0-or-later: GNU GPL версии 3 или любой более поздней версии.\n");
}

} // namespace CliHelp
