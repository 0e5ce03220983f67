#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sc {

// Reads a dump as the client tool would, a piece at a time (strings, quoted names, comments,
// the version comments the server runs, DELIMITER), and finds what would make a restore change
// something outside the one database it loads into: a switch of database (USE, and the
// client's \u, \r, \. and \! commands), a database created, dropped or altered, and a table
// named with a database (INSERT INTO other.t, REFERENCES other.t, ...). Holds no more of the
// file than a statement's first words.
class DumpScan {
public:
    // Takes the next piece; false once the dump is refused (refusal() says why).
    bool feed(const QByteArray &piece);
    // Why the dump is refused, with the line of the file; empty while it is not.
    const QString &refusal() const { return refusal_; }

private:
    enum class State {
        Code,
        SingleQuote,
        DoubleQuote,
        Backtick,
        LineComment,
        BlockComment,
        CommentStart,  // after "/*"
        CommentStartM, // after "/*M"
        VersionDigits, // after "/*!" or "/*M!"
        DelimiterLine, // the rest of a DELIMITER line
    };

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
};

} // namespace sc
