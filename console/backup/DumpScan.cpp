#include "backup/DumpScan.h"

#include <QSet>

namespace sc {

namespace {

// The tokens a statement's checks look at, the most of a name or word kept, and the most
// places a statement may begin (a statement with more is refused).
constexpr qsizetype kTokensKept = 6;
constexpr qsizetype kNameKept = 64;
constexpr qsizetype kWindowsKept = 32;

bool isWordChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
           c == '$' || u >= 0x80;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool is(const QString &token, const char *word) {
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Words after which a table name follows, and those that may stand between them and it.
const QSet<QString> kBeforeTable = {QStringLiteral("INTO"),       QStringLiteral("UPDATE"),
                                    QStringLiteral("FROM"),       QStringLiteral("JOIN"),
                                    QStringLiteral("TABLE"),      QStringLiteral("TABLES"),
                                    QStringLiteral("REFERENCES"), QStringLiteral("TRUNCATE")};
const QSet<QString> kBetween = {
    QStringLiteral("IF"),      QStringLiteral("NOT"),          QStringLiteral("EXISTS"),
    QStringLiteral("IGNORE"),  QStringLiteral("LOW_PRIORITY"), QStringLiteral("HIGH_PRIORITY"),
    QStringLiteral("DELAYED"), QStringLiteral("QUICK"),        QStringLiteral("ONLY")};
// What may follow ALTER DATABASE when it alters the current database.
const QSet<QString> kAlterOptions = {QStringLiteral("CHARACTER"), QStringLiteral("CHARSET"),
                                     QStringLiteral("DEFAULT"),   QStringLiteral("COLLATE"),
                                     QStringLiteral("COMMENT"),   QStringLiteral("UPGRADE")};

} // namespace

void DumpScan::refuse(qint64 line, const QString &what) {
    if (refusal_.isEmpty())
        refusal_ = QStringLiteral("line %1: %2").arg(line).arg(what);
}

bool DumpScan::feed(const QByteArray &piece) {
    for (const char c : piece) {
        if (!refusal_.isEmpty())
            return false;
        switch (state_) {
        case State::SingleQuote:
        case State::DoubleQuote:
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == (state_ == State::SingleQuote ? '\'' : '"'))
                state_ = State::Code;
            break;
        case State::Backtick:
            if (c == '`') {
                state_ = State::Code;
                token(QLatin1Char('`') + QString::fromUtf8(name_) + QLatin1Char('`'), nameLine_,
                      true);
            } else if (name_.size() < kNameKept) {
                name_ += c;
            }
            break;
        case State::LineComment:
            if (c == '\n')
                state_ = State::Code;
            break;
        case State::BlockComment:
            if (afterStar_ && c == '/')
                state_ = State::Code;
            afterStar_ = c == '*';
            break;
        case State::CommentStart:
            if (c == '!') {
                state_ = State::VersionDigits;
            } else if (c == 'M') {
                state_ = State::CommentStartM;
            } else {
                state_ = State::BlockComment;
                afterStar_ = c == '*';
            }
            break;
        case State::CommentStartM:
            state_ = c == '!' ? State::VersionDigits : State::BlockComment;
            afterStar_ = c == '*';
            break;
        case State::VersionDigits:
            if (c >= '0' && c <= '9')
                break;
            state_ = State::Code;
            inRunComment_ = true;
            runCommentBoundary();
            code(c);
            break;
        case State::DelimiterLine:
            if (c != '\n') {
                if (delimiterText_.size() < kNameKept)
                    delimiterText_ += c;
                break;
            }
            state_ = State::Code;
            if (const QByteArray text = delimiterText_.trimmed(); !text.isEmpty())
                delimiter_ = text.left(text.indexOf(' ') < 0 ? text.size() : text.indexOf(' '));
            delimiterText_.clear();
            endStatement();
            break;
        case State::Code:
            code(c);
            break;
        }
        if (c == '\n')
            ++line_;
    }
    return refusal_.isEmpty();
}

void DumpScan::code(char c) {
    // What a sign seen before this one turns out to be.
    if (afterSlash_) {
        afterSlash_ = false;
        if (c == '*') {
            endWord();
            state_ = State::CommentStart;
            return;
        }
        token(QStringLiteral("/"), line_, false);
    }
    if (dashes_ == 2) {
        dashes_ = 0;
        // "--" starts a comment only before a space or a control character.
        if (static_cast<unsigned char>(c) <= ' ') {
            state_ = c == '\n' ? State::Code : State::LineComment;
            return;
        }
        token(QStringLiteral("-"), line_, false);
        token(QStringLiteral("-"), line_, false);
    } else if (dashes_ == 1) {
        dashes_ = 0;
        if (c == '-') {
            dashes_ = 2;
            return;
        }
        token(QStringLiteral("-"), line_, false);
    }
    if (afterBackslash_) {
        afterBackslash_ = false;
        // The client's commands that switch databases, reconnect, read another file or run a
        // program.
        if (c == 'u' || c == 'r' || c == '.' || c == '!') {
            refuse(line_, QStringLiteral("the client command \\%1 (%2)")
                              .arg(QLatin1Char(c))
                              .arg(QLatin1String(c == 'u'   ? "use another database"
                                                 : c == 'r' ? "connect again"
                                                 : c == '.' ? "read another file"
                                                            : "run a program")));
            return;
        }
    }
    if (afterStar_) {
        afterStar_ = false;
        if (c == '/') {
            inRunComment_ = false;
            runCommentBoundary();
            return;
        }
        token(QStringLiteral("*"), line_, false);
    }
    if (inRunComment_ && c == '*') {
        endWord();
        afterStar_ = true;
        return;
    }

    if (c == delimiter_.at(delimiterMatched_)) {
        endWord();
        if (++delimiterMatched_ == delimiter_.size()) {
            delimiterMatched_ = 0;
            endStatement();
        }
        return;
    }
    if (delimiterMatched_ > 0) {
        // The start of a longer delimiter after all: its first sign is code, and what follows
        // that sign may begin the delimiter again.
        const QByteArray again = delimiter_.mid(1, delimiterMatched_ - 1) + c;
        delimiterMatched_ = 0;
        plain(delimiter_.at(0));
        for (const char next : again)
            code(next);
        return;
    }
    plain(c);
}

void DumpScan::plain(char c) {
    if (isWordChar(c)) {
        if (word_.isEmpty())
            wordLine_ = line_;
        if (word_.size() < kNameKept)
            word_ += c;
        return;
    }
    endWord();
    if (isSpace(c))
        return;
    switch (c) {
    case '\'':
        state_ = State::SingleQuote;
        token(QStringLiteral("'"), line_, false);
        return;
    case '"':
        state_ = State::DoubleQuote;
        token(QStringLiteral("\""), line_, false);
        return;
    case '`':
        state_ = State::Backtick;
        name_.clear();
        nameLine_ = line_;
        return;
    case '#':
        state_ = State::LineComment;
        return;
    case '/':
        afterSlash_ = true;
        return;
    case '\\':
        if (tokens_ == 0 && !inRunComment_)
            afterBackslash_ = true;
        return;
    case '-':
        dashes_ = 1;
        return;
    default:
        break;
    }
    // The client sends what lies between its delimiters as one query, and the server runs
    // each statement of it: a ';' begins a statement for the server.
    if (c == ';')
        endStatement();
    else
        token(QString(QLatin1Char(c)), line_, false);
}

void DumpScan::endWord() {
    if (word_.isEmpty())
        return;
    const QString word = QString::fromUtf8(word_);
    word_.clear();
    token(word, wordLine_, true);
}

void DumpScan::token(const QString &text, qint64 line, bool name) {
    // The client reads DELIMITER itself, up to the end of the line.
    if (tokens_++ == 0 && is(text, "DELIMITER") && !inRunComment_) {
        state_ = State::DelimiterLine;
        return;
    }
    if (!inRunComment_)
        onlyRunComments_ = false;
    if (windowWanted_) {
        windowWanted_ = false;
        if (windows_.size() == kWindowsKept) {
            refuse(line, QStringLiteral("a statement begins with more than %1 version comments")
                             .arg(kWindowsKept));
            return;
        }
        windows_.append({{}, line});
    }
    for (Window &window : windows_)
        if (window.tokens.size() < kTokensKept)
            window.tokens.append(text);
    if (!tableName_.isEmpty()) {
        if (text == QLatin1String(".")) {
            refuse(tableLine_,
                   QStringLiteral("%1.... names a table of another database").arg(tableName_));
            return;
        }
        tableName_.clear();
    }
    const QString upper = text.toUpper();
    if (expectTable_ && name && !kBetween.contains(upper)) {
        expectTable_ = false;
        tableName_ = text;
        tableLine_ = line;
        return;
    }
    if (kBeforeTable.contains(upper))
        expectTable_ = true;
    else if (!kBetween.contains(upper))
        expectTable_ = false;
}

void DumpScan::runCommentBoundary() {
    if (onlyRunComments_)
        windowWanted_ = true;
}

void DumpScan::checkStatement() {
    for (const Window &window : windows_) {
        checkWindow(window.tokens, window.line);
        if (!refusal_.isEmpty())
            return;
    }
}

void DumpScan::checkWindow(const QStringList &t, qint64 line) {
    const auto at = [&t](qsizetype i) { return i < t.size() ? t[i] : QString(); };
    const QString statement = t.join(QLatin1Char(' '));
    const auto isDatabase = [](const QString &word) {
        return is(word, "DATABASE") || is(word, "SCHEMA");
    };
    if (t.isEmpty())
        return;
    if (is(t[0], "USE") || is(t[0], "CONNECT"))
        refuse(line, QStringLiteral("\"%1\" switches to another database").arg(statement));
    else if (is(t[0], "SOURCE") || is(t[0], "SYSTEM"))
        refuse(line, QStringLiteral("\"%1\" is a command of the client").arg(statement));
    else if ((is(t[0], "CREATE") || is(t[0], "DROP")) &&
             (isDatabase(at(1)) || (is(at(1), "OR") && is(at(2), "REPLACE") && isDatabase(at(3)))))
        refuse(line, QStringLiteral("\"%1\" %2 a database")
                         .arg(statement, is(t[0], "DROP") ? QStringLiteral("drops")
                                                          : QStringLiteral("creates")));
    else if (is(t[0], "ALTER") && isDatabase(at(1)) && !at(2).isEmpty() &&
             !kAlterOptions.contains(at(2).toUpper()) && at(2) != QLatin1String("="))
        refuse(line, QStringLiteral("\"%1\" alters another database").arg(statement));
}

void DumpScan::endStatement() {
    endWord();
    checkStatement();
    windows_.clear();
    tokens_ = 0;
    onlyRunComments_ = true;
    windowWanted_ = true;
    expectTable_ = false;
    tableName_.clear();
    afterBackslash_ = false;
}

} // namespace sc
