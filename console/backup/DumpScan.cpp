#include "backup/DumpScan.h"

#include <QSet>
#include <algorithm>

namespace sc {

namespace {

// The tokens a statement's checks look at, the most of a name or word kept, and the most
// places a statement may begin (a statement with more is refused).
constexpr qsizetype kTokensKept = 6;
constexpr qsizetype kNameKept = 64;
constexpr qsizetype kWindowsKept = 32;
// For the definers' rewrite: the most of a quoted account part or name kept, the tokens of a
// statement's header read, the bytes held while a DEFINER clause is read, and the objects
// recorded.
constexpr qsizetype kQuotedKept = 256;
constexpr int kHeaderTokens = 24;
constexpr qint64 kHeldMost = 4096;
constexpr qsizetype kDefinersKept = 10000;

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

// The character a backslash escape in a string stands for; 0: the backslash stays before it.
char unescaped(char c) {
    switch (c) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case 'b':
        return '\b';
    case '0':
        return '\0';
    case 'Z':
        return '\x1a';
    case '%':
    case '_':
        return 0;
    default:
        return c;
    }
}

} // namespace

void DumpScan::refuse(qint64 line, const QString &what) {
    if (refusal_.isEmpty())
        refusal_ = QStringLiteral("line %1: %2").arg(line).arg(what);
}

bool DumpScan::feed(const QByteArray &piece) {
    if (rewrite_)
        text_ += piece;
    for (const char c : piece) {
        if (!refusal_.isEmpty())
            return false;
        step(c);
        if (c == '\n')
            ++line_;
        if (holdFrom_ >= 0 && offset_ - holdFrom_ > kHeldMost)
            endHeader(); // not a clause this scan reads: left as written
        ++offset_;
    }
    return refusal_.isEmpty();
}

void DumpScan::step(char c) {
    switch (state_) {
    case State::SingleQuote:
    case State::DoubleQuote:
    case State::Backtick:
    case State::QuoteEnd:
        quoted(c);
        return;
    case State::LineComment:
    case State::BlockComment:
    case State::CommentStart:
    case State::CommentStartM:
    case State::VersionDigits:
        comment(c);
        return;
    case State::DelimiterLine:
        delimiterLine(c);
        return;
    case State::Code:
        code(c);
        return;
    }
}

void DumpScan::keepQuoted(char c) {
    if (header_ == Header::Off)
        return;
    if (quoted_.size() < kQuotedKept)
        quoted_ += c;
    else
        quotedCut_ = true;
}

void DumpScan::quoted(char c) {
    switch (state_) {
    case State::SingleQuote:
    case State::DoubleQuote:
        if (escaped_) {
            escaped_ = false;
            if (const char u = unescaped(c); u != 0 || c == '0') {
                keepQuoted(u);
            } else {
                keepQuoted('\\');
                keepQuoted(c);
            }
        } else if (c == '\\') {
            escaped_ = true;
        } else if (c == (state_ == State::SingleQuote ? '\'' : '"')) {
            quote_ = c;
            state_ = State::QuoteEnd;
        } else {
            keepQuoted(c);
        }
        return;
    case State::Backtick:
        if (c == '`') {
            quote_ = c;
            state_ = State::QuoteEnd;
            return;
        }
        if (name_.size() < kNameKept)
            name_ += c;
        keepQuoted(c);
        return;
    default: // QuoteEnd
        if (c == quote_) {
            // A doubled quote: one inside.
            state_ =
                c == '`' ? State::Backtick : (c == '\'' ? State::SingleQuote : State::DoubleQuote);
            if (c == '`' && name_.size() < kNameKept)
                name_ += c;
            keepQuoted(c);
            return;
        }
        state_ = State::Code;
        if (quote_ == '`')
            token(QLatin1Char('`') + QString::fromUtf8(name_) + QLatin1Char('`'), nameLine_, true);
        else if (rewrite_)
            header(quotedCut_ ? Part::Sign : Part::String, quotedCut_ ? QByteArray() : quoted_);
        code(c);
        return;
    }
}

void DumpScan::comment(char c) {
    switch (state_) {
    case State::LineComment:
        if (c == '\n')
            state_ = State::Code;
        return;
    case State::BlockComment:
        if (afterStar_ && c == '/')
            state_ = State::Code;
        afterStar_ = c == '*';
        return;
    case State::CommentStart:
        if (c == '!') {
            state_ = State::VersionDigits;
        } else if (c == 'M') {
            state_ = State::CommentStartM;
        } else {
            state_ = State::BlockComment;
            afterStar_ = c == '*';
        }
        return;
    case State::CommentStartM:
        state_ = c == '!' ? State::VersionDigits : State::BlockComment;
        afterStar_ = c == '*';
        return;
    default: // VersionDigits
        if (c >= '0' && c <= '9')
            return;
        state_ = State::Code;
        inRunComment_ = true;
        runCommentBoundary();
        code(c);
        return;
    }
}

void DumpScan::delimiterLine(char c) {
    if (c != '\n') {
        if (delimiterText_.size() < kNameKept)
            delimiterText_ += c;
        return;
    }
    state_ = State::Code;
    if (const QByteArray text = delimiterText_.trimmed(); !text.isEmpty())
        delimiter_ = text.left(text.indexOf(' ') < 0 ? text.size() : text.indexOf(' '));
    delimiterText_.clear();
    endStatement();
}

QByteArray DumpScan::takeText() {
    const qint64 upTo = holdFrom_ >= 0 ? holdFrom_ : offset_;
    QByteArray out;
    qint64 at = textAt_;
    for (const Clause &clause : std::as_const(clauses_)) {
        out += QByteArrayView(text_).sliced(at - textAt_, clause.from - at);
        // Its line breaks stay: the client's error lines keep the file's line numbers.
        const qsizetype lines =
            text_.mid(clause.from - textAt_, clause.to - clause.from).count('\n');
        out += "DEFINER=CURRENT_USER" + QByteArray(lines, '\n');
        at = clause.to;
    }
    clauses_.clear();
    out += QByteArrayView(text_).sliced(at - textAt_, upTo - at);
    text_.remove(0, upTo - textAt_);
    textAt_ = upTo;
    return out;
}

QByteArray DumpScan::finish() {
    endHeader();
    return takeText();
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
        // that sign may begin the delimiter again; each at the place it had in the file.
        const QByteArray again = delimiter_.mid(1, delimiterMatched_ - 1) + c;
        offset_ -= delimiterMatched_;
        delimiterMatched_ = 0;
        plain(delimiter_.at(0));
        for (const char next : again) {
            ++offset_;
            code(next);
        }
        return;
    }
    plain(c);
}

void DumpScan::plain(char c) {
    if (isWordChar(c)) {
        if (word_.isEmpty()) {
            wordLine_ = line_;
            wordCut_ = false;
            // Perhaps a DEFINER clause: held from here until it is read.
            if (header_ == Header::Seek && (c == 'd' || c == 'D'))
                holdFrom_ = offset_;
        }
        if (word_.size() < kNameKept)
            word_ += c;
        else
            wordCut_ = true;
        return;
    }
    endWord();
    if (isSpace(c))
        return;
    switch (c) {
    case '\'':
    case '"':
        state_ = c == '\'' ? State::SingleQuote : State::DoubleQuote;
        quoted_.clear();
        quotedCut_ = false;
        token(QString(QLatin1Char(c)), line_, false);
        return;
    case '`':
        state_ = State::Backtick;
        name_.clear();
        nameLine_ = line_;
        quoted_.clear();
        quotedCut_ = false;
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
    const bool first = tokens_++ == 0;
    // The client reads DELIMITER itself, up to the end of the line.
    if (first && is(text, "DELIMITER") && !inRunComment_) {
        state_ = State::DelimiterLine;
        return;
    }
    if (rewrite_) {
        if (first) {
            header_ = is(text, "CREATE") || is(text, "ALTER") ? Header::Seek : Header::Off;
            headerTokens_ = 0;
        } else if (name && text.startsWith(QLatin1Char('`'))) {
            header(quotedCut_ ? Part::Sign : Part::Name, quotedCut_ ? QByteArray() : quoted_);
        } else if (name) {
            header(wordCut_ ? Part::Sign : Part::Word, wordCut_ ? QByteArray() : text.toUtf8());
        } else if (text != QLatin1String("'") && text != QLatin1String("\"")) {
            header(Part::Sign, text.toUtf8()); // a string is read at its end
        }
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
    // Grants name the databases they are on.
    if (accounts_)
        return;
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

bool DumpScan::isWord(Part part, const QByteArray &value, const char *word) {
    return part == Part::Word && value.compare(word, Qt::CaseInsensitive) == 0;
}

bool DumpScan::isKind(Part part, const QByteArray &value) {
    for (const char *kind : {"TRIGGER", "VIEW", "PROCEDURE", "FUNCTION", "EVENT"})
        if (isWord(part, value, kind))
            return true;
    return false;
}

void DumpScan::header(Part part, const QByteArray &value) {
    if (header_ == Header::Off)
        return;
    if (++headerTokens_ > kHeaderTokens) {
        endHeader();
        return;
    }
    switch (header_) {
    case Header::Kind:
    case Header::Name:
    case Header::Dot:
    case Header::Qualified:
        objectOfClause(part, value);
        return;
    default:
        definerClause(part, value);
        return;
    }
}

void DumpScan::definerClause(Part part, const QByteArray &value) {
    const bool kind = isKind(part, value);
    switch (header_) {
    case Header::Seek:
        if (isWord(part, value, "DEFINER")) {
            header_ = Header::Equals;
            return;
        }
        holdFrom_ = -1;
        if (kind)
            header_ = Header::Off; // no clause before it
        return;
    case Header::Equals:
        if (part == Part::Sign && value == "=") {
            header_ = Header::User;
            return;
        }
        // SQL SECURITY DEFINER
        holdFrom_ = -1;
        header_ = kind ? Header::Off : Header::Seek;
        return;
    case Header::User:
        // CURRENT_USER needs nothing; a sign is no account.
        if (isWord(part, value, "CURRENT_USER") || part == Part::Sign) {
            endHeader();
            return;
        }
        found_.user = QString::fromUtf8(value);
        header_ = Header::AfterUser;
        return;
    case Header::AfterUser:
        if (part == Part::Sign && value == "@")
            header_ = Header::Host;
        else
            endHeader(); // a role: left as written
        return;
    case Header::Host:
        if (part == Part::Sign) {
            endHeader();
            return;
        }
        found_.host = QString::fromUtf8(value);
        clauseEnd_ = offset_;
        header_ = Header::Kind;
        return;
    default:
        return;
    }
}

void DumpScan::objectOfClause(Part part, const QByteArray &value) {
    switch (header_) {
    case Header::Kind:
        // Words only (SQL SECURITY ..., AGGREGATE): a sign after the host is a host this scan
        // does not read (127.0.0.1 unquoted).
        if (part != Part::Word) {
            endHeader();
        } else if (isKind(part, value)) {
            found_.kind = QString::fromUtf8(value).toUpper();
            header_ = Header::Name;
        }
        return;
    case Header::Name:
        if (isWord(part, value, "IF") || isWord(part, value, "NOT") ||
            isWord(part, value, "EXISTS"))
            return;
        if (part == Part::Word || part == Part::Name) {
            found_.name = QString::fromUtf8(value);
            header_ = Header::Dot;
        } else {
            endHeader();
        }
        return;
    case Header::Dot:
        // The dump tool writes a trigger's name as it was given, with its database or not.
        if (part == Part::Sign && value == ".") {
            header_ = Header::Qualified;
            return;
        }
        record();
        return;
    case Header::Qualified:
        if (part == Part::Word || part == Part::Name) {
            found_.name = QString::fromUtf8(value);
            record();
        } else {
            endHeader();
        }
        return;
    default:
        return;
    }
}

void DumpScan::record() {
    const QString key = found_.kind + QLatin1Char('\0') + found_.name;
    const auto known = definerIndex_.constFind(key);
    if (known != definerIndex_.cend()) {
        definers_[*known] = found_;
        clauses_.append({holdFrom_, clauseEnd_});
    } else if (definers_.size() < kDefinersKept) {
        definerIndex_.insert(key, definers_.size());
        definers_.append(found_);
        clauses_.append({holdFrom_, clauseEnd_});
    }
    endHeader();
}

void DumpScan::endHeader() {
    header_ = Header::Off;
    holdFrom_ = -1;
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

DumpScan DumpScan::forAccounts() {
    DumpScan scan;
    scan.accounts_ = true;
    return scan;
}

namespace {

// Whether the first tokens t of a statement make or change an account, a role or a grant, or
// are one of the tool's own steps of an accounts file: it loads through a role of its own
// (mariadb_dump_import_role) and gives back the role the session had. The client's sandbox
// line at the top of a dump (/*M!999999\- enable the sandbox mode */) is no statement: what
// follows it is checked from where its comment ends.
bool isAccountStatement(const QStringList &t) {
    const auto at = [&t](qsizetype i) { return i < t.size() ? t[i] : QString(); };
    const auto startsWith = [&t](const QStringList &words) {
        if (t.size() < words.size())
            return false;
        for (qsizetype i = 0; i < words.size(); ++i)
            if (t[i].compare(words[i], Qt::CaseInsensitive) != 0)
                return false;
        return true;
    };
    if (is(at(0), "GRANT"))
        return true;
    if (is(at(0), "CREATE"))
        return is(at(1), "USER") || is(at(1), "ROLE");
    if (is(at(0), "ALTER"))
        return is(at(1), "USER");
    if (is(at(0), "SET"))
        return std::none_of(t.begin(), t.end(), [](const QString &token) {
            return is(token, "GLOBAL") || is(token, "PERSIST") || is(token, "PERSIST_ONLY");
        });
    return startsWith({"-", "enable", "the", "sandbox", "mode"}) ||
           startsWith({"SELECT", "COALESCE", "(", "CURRENT_ROLE", "(", ")"}) ||
           startsWith({"DROP", "ROLE", "mariadb_dump_import_role"}) ||
           startsWith({"EXECUTE", "IMMEDIATE", "CONCAT", "(", "'"});
}

} // namespace

void DumpScan::checkWindow(const QStringList &t, qint64 line) {
    const auto at = [&t](qsizetype i) { return i < t.size() ? t[i] : QString(); };
    const QString statement = t.join(QLatin1Char(' '));
    const auto isDatabase = [](const QString &word) {
        return is(word, "DATABASE") || is(word, "SCHEMA");
    };
    if (t.isEmpty())
        return;
    if (accounts_ && !isAccountStatement(t)) {
        refuse(line, QStringLiteral("\"%1\" is not a statement on accounts, roles or grants")
                         .arg(statement));
        return;
    }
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
    endHeader();
}

} // namespace sc
