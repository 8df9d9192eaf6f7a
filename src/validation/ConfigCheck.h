#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The check of sip.conf, pjsip.conf and extensions.conf before they reach the
// exchange: what Asterisk's configuration reader, chan_sip, PJSIP and the
// dialplan loader would do with the file, said as findings (line, severity,
// Russian text). One pass over the bytes; the content may come whole
// (check()) or in pieces (Checker), so a write can check what it streams.
namespace ConfigCheck {

enum class Kind { Sip, Pjsip, Dialplan };
enum class Severity {
    // Asterisk refuses the whole file or an object in it, or silently drops
    // the rest of the file.
    Error,
    // Asterisk skips a line, a section or an option, or a reference leads
    // nowhere; the file still loads.
    Warning,
};

struct Finding {
    // Empty for the file checked; the path of an included file otherwise.
    QString file;
    int line = 0; // from 1, as the editor counts (LF, CR LF and a lone CR end a line)
    Severity severity = Severity::Warning;
    QString text;
    // What the finding is about, independent of where its line stands: the
    // same fault keeps its key when lines above it are added or removed.
    QByteArray key;
};

// Context names of a dialplan, as Asterisk reads them (exact bytes).
struct Contexts {
    QSet<QByteArray> names;
    // False when the dialplan may define more contexts than it shows (an
    // #include that was not followed, an #exec).
    bool complete = true;
};

struct Options {
    enum class Includes {
        Follow,    // read the files #include names, relative to folder
        NotChecked // the files are elsewhere (on the exchange): said once
    };
    Includes includes = Includes::Follow;
    // The folder relative #include paths start from: the checked file's folder
    // (Asterisk starts from its configuration folder, where the file lives).
    QString folder;
    // The dialplan's contexts for the context of numbers (sip.conf, PJSIP
    // endpoints); not checked when unset or incomplete.
    std::optional<Contexts> dialplan;
};

struct Report {
    QList<Finding> findings; // in file order: the file's own lines, included files where they are included
    int errorCount() const;
    int warningCount() const;
    // A dialplan's contexts (empty for the other kinds).
    Contexts contexts;
};

// The check over content given in pieces: feed() them in order, then
// finish(). Nothing of a piece is kept after feed() returns except the
// unfinished last line and what the findings need.
class Checker
{
public:
    explicit Checker(Kind kind, Options options = {});
    ~Checker();
    Checker(const Checker &) = delete;
    Checker &operator=(const Checker &) = delete;

    void feed(QByteArrayView piece);
    Report finish();

private:
    std::unique_ptr<class CheckRun> d;
};

Report check(Kind kind, QByteArrayView content, const Options &options = {});

// The errors of after that before does not have: each error of before
// matches one error of after with the same file and key, wherever its line.
QList<Finding> newErrors(const Report &before, const Report &after);
// The same for warnings.
QList<Finding> newWarnings(const Report &before, const Report &after);

// "ошибка" or "предупреждение".
QString severityText(Severity severity);
// "FILE:LINE:SEVERITY:TEXT", with file naming the checked file.
QString formatLine(const Finding &finding, const QString &file);

} // namespace ConfigCheck
