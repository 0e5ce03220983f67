#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace sc {

// Reads a dump as the client tool would, a piece at a time (strings, quoted names, comments,
// the version comments the server runs, DELIMITER), and finds what would make a restore change
// something outside the one database it loads into: a switch of database (USE, and the
// client's \u, \r, \. and \! commands), a database created, dropped or altered, and a table
// named with a database (INSERT INTO other.t, REFERENCES other.t, ...). Holds no more of the
// file than a statement's first words.
//
// With rewriteDefiners, it also gives the text to run with the DEFINER clause of each trigger,
// view, routine and event (CREATE ... DEFINER=account ... TRIGGER name, and ALTER ... VIEW or
// EVENT) changed to DEFINER=CURRENT_USER, and records the definer each such object had in the
// file: an account that may not create objects for others can then load the file, and the
// definers be given back afterwards by one that may. Only the clause changes (its line breaks
// kept); a definer of CURRENT_USER, one it cannot read (a role, a bare host such as
// 127.0.0.1) and the clauses past the most it records stay as they are.
class DumpScan {
public:
    // An object of the dump whose DEFINER clause was changed, and the definer it had there.
    struct Definer {
        QString kind; // TRIGGER, VIEW, PROCEDURE, FUNCTION or EVENT
        QString name;
        QString user;
        QString host;
        bool operator==(const Definer &) const = default;
    };

    explicit DumpScan(bool rewriteDefiners = false) : rewrite_(rewriteDefiners) {}
    // A scan of the accounts file a backup keeps (the dump tool's --system=users): it refuses,
    // besides, every statement that does not make or change an account, a role or a grant (by
    // its first words: CREATE USER or ROLE, ALTER USER, GRANT, a SET of the session, and the
    // statements with which the tool takes and gives back a role of its own while it loads);
    // names of other databases are allowed, as grants name them.
    static DumpScan forAccounts();

    // Takes the next piece; false once the dump is refused (refusal() says why).
    bool feed(const QByteArray &piece);
    // Why the dump is refused, with the line of the file; empty while it is not.
    const QString &refusal() const { return refusal_; }

    // With rewriteDefiners: the text of the pieces fed so far to run, rewritten, without what
    // may still be the start of a DEFINER clause (held until the clause ends); finish() gives
    // the rest at the end of the input.
    QByteArray takeText();
    QByteArray finish();
    // The objects whose definer was changed, each once (the last definer the file gave it).
    const QList<Definer> &definers() const { return definers_; }

private:
    enum class State {
        Code,
        SingleQuote,
        DoubleQuote,
        Backtick,
        QuoteEnd, // after the closing quote of a string or name: another makes it one inside
        LineComment,
        BlockComment,
        CommentStart,  // after "/*"
        CommentStartM, // after "/*M"
        VersionDigits, // after "/*!" or "/*M!"
        DelimiterLine, // the rest of a DELIMITER line
    };

    // One character, by the state it comes in.
    void step(char c);
    void quoted(char c);
    void comment(char c);
    void delimiterLine(char c);
    // Keeps a character of the string under way while a header may need it.
    void keepQuoted(char c);
    void code(char c);
    // A character of code that ends no delimiter: part of a word, a space or a sign.
    void plain(char c);
    void endWord();
    // A token of the statement: a word, a `name` (shown with its backticks) or a sign.
    void token(const QString &text, qint64 line, bool name);
    void runCommentBoundary();
    void checkStatement();
    void checkWindow(const QStringList &tokens, qint64 line);
    void endStatement();
    void refuse(qint64 line, const QString &what);
    // The header of a CREATE or ALTER statement, token by token: [DEFINER = account] ...
    // KIND [IF NOT EXISTS] name.
    enum class Part { Word, Name, String, Sign };
    void header(Part part, const QByteArray &value);
    // The two halves of a header: the DEFINER clause (up to its host), then what it makes.
    void definerClause(Part part, const QByteArray &value);
    void objectOfClause(Part part, const QByteArray &value);
    static bool isWord(Part part, const QByteArray &value, const char *word);
    // The word that says what a CREATE makes, where a DEFINER clause may stand before it.
    static bool isKind(Part part, const QByteArray &value);
    // The object found, its clause rewritten.
    void record();
    void endHeader();

    State state_ = State::Code;
    bool escaped_ = false;        // after a backslash in a string
    bool inRunComment_ = false;   // inside /*! ... */, whose text the server runs
    bool afterSlash_ = false;     // '/' seen in code
    bool afterStar_ = false;      // '*' seen in a comment, or in a /*! comment's code
    int dashes_ = 0;              // '-' seen in code, for "-- "
    bool afterBackslash_ = false; // '\\' seen at the start of a statement
    QByteArray delimiterText_;
    QByteArray delimiter_ = ";";
    qsizetype delimiterMatched_ = 0;
    QByteArray word_; // the word under way (its start)
    qint64 wordLine_ = 0;
    QByteArray name_; // the `name` under way (its start)
    qint64 nameLine_ = 0;
    qint64 line_ = 1;
    // The first tokens from each place where the statement may begin for the server: its
    // start, and each start and end of a version comment before its first other token (the
    // server skips a version comment of a later version), with the line of the first.
    struct Window {
        QStringList tokens;
        qint64 line = 0;
    };
    QList<Window> windows_;
    qint64 tokens_ = 0;           // of the statement
    bool onlyRunComments_ = true; // all its tokens so far inside version comments
    bool windowWanted_ = true;    // the next token opens a window
    bool expectTable_ = false;    // a table name may follow (after INTO, FROM, ...)
    QString tableName_;           // a table name just read, while a '.' may follow it
    qint64 tableLine_ = 0;
    QString refusal_;

    // The definers' rewrite.
    enum class Header { Off, Seek, Equals, User, AfterUser, Host, Kind, Name, Dot, Qualified };
    bool rewrite_;
    bool accounts_ = false;
    qint64 offset_ = 0;           // in the whole input, of the byte under way
    char quote_ = 0;              // of the string or name under way
    QByteArray quoted_;           // its content, unescaped, while a header is read
    bool quotedCut_ = false;      // longer than is kept
    bool wordCut_ = false;        // the word under way is longer than is kept
    Header header_ = Header::Off; // where in a statement's header
    int headerTokens_ = 0;
    qint64 holdFrom_ = -1; // where a DEFINER clause under way starts; -1: none
    qint64 clauseEnd_ = 0;
    Definer found_;
    QByteArray text_;   // fed, not yet taken
    qint64 textAt_ = 0; // where text_ starts in the input
    struct Clause {
        qint64 from;
        qint64 to;
    };
    QList<Clause> clauses_; // rewritten, in text_
    QList<Definer> definers_;
    QHash<QString, qsizetype> definerIndex_;
};

} // namespace sc
