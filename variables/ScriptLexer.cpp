/*
 * Turns script text into tokens with a table-driven state machine: NextToken takes the first row
 * of the current state that fits the character, carries out its actions and moves on until a row
 * accepts or fails. ClassifyWord then sorts accepted names into keywords, functions, word
 * operators and variables by the word tables. The caller's position is all that is kept between
 * calls, so tokens are read one after another from the same source. States are row indexes, which
 * makes the order of the rows part of the table's meaning.
 */
#include "variables/ScriptLexer.h"

#include <QLatin1StringView>

#include "variables/ScriptObject.h"
#include "variables/ScriptToken.h"

const ScriptWord kScriptKeywords[] = {
    {"FOR", kScriptFor},     {"TO", kScriptTo},       {"STEP", kScriptStep},     {"NEXT", kScriptNext},
    {"IF", kScriptIf},       {"THEN", kScriptThen},   {"ELSE", kScriptElse},     {"ENDIF", kScriptEndIf},
    {"GOTO", kScriptGoto},   {"RETURN", kScriptReturn}, {"END", kScriptEnd},     {"LABEL", kScriptLabel},
    {"", 0}};
const ScriptWord kScriptIntFunctions[] = {{"ASC", kScriptAsc},     {"LEN", kScriptLen}, {"VAL", kScriptVal},
                                          {"INSTR", kScriptInstr}, {"INT", kScriptInt}, {"", 0}};
// The words carry their "$" because the lexer appends it before it accepts the name; LEFT without
// it fits no table and ends up as an integer variable.
const ScriptWord kScriptStringFunctions[] = {
    {"CHR$", kScriptChr},     {"DATE$", kScriptDate},   {"LEFT$", kScriptLeft},   {"MID$", kScriptMid},
    {"RIGHT$", kScriptRight}, {"STR$", kScriptStr},     {"TIME$", kScriptTime},   {"UCASE$", kScriptUcase},
    {"LCASE$", kScriptLcase}, {"CSUM$", kScriptCsum},   {"LTRIM$", kScriptLtrim}, {"RTRIM$", kScriptRtrim},
    {"TRIM$", kScriptTrim},   {"", 0}};
const ScriptWord kScriptFloatFunctions[] = {{"FLOAT", kScriptFloat}, {"FVAL", kScriptFval}, {"", 0}};
const ScriptWord kScriptLogicalWords[] = {{"AND", kScriptAnd}, {"OR", kScriptOr}, {"", 0}};
const ScriptWord kScriptModWord[] = {{"MOD", kScriptMod}, {"", 0}};

namespace {
using R = ScriptLexRow;
// A | N keeps the character and goes on; P | C accepts without the character that ended the token
// and leaves it for the next call, like the "+" in "12+3".
constexpr unsigned A = R::kAppend, P = R::kPushBack, N = R::kReadNext, E = R::kError, C = R::kAccept;
}

// clang-format off
const ScriptLexRow kScriptLexTable[] = {
    // 0: between tokens
    {R::kChar,  ' ',  0,   N,     0,  0},
    {R::kChar,  '\t', 0,   N,     0,  0},
    {R::kChar,  '\r', 0,   N,     0,  0},
    {R::kChar,  '\n', 0,   A | C, 62, 62},
    {R::kRange, 'a',  'z', A | N, 26, 0},
    {R::kRange, 'A',  'Z', A | N, 26, 0},
    {R::kRange, '0',  '9', A | N, 21, 0},
    {R::kChar,  '+',  0,   A | C, 51, 52},
    {R::kChar,  '-',  0,   A | C, 51, 53},
    {R::kChar,  '*',  0,   A | C, 54, 55},
    {R::kChar,  '/',  0,   A | C, 54, 56},
    {R::kChar,  '<',  0,   A | N, 34, 0},
    {R::kChar,  '>',  0,   A | N, 37, 0},
    {R::kChar,  '=',  0,   A | C, 44, 47},
    {R::kChar,  ',',  0,   A | C, 59, 59},
    {R::kChar,  '(',  0,   A | C, 60, 60},
    {R::kChar,  ')',  0,   A | C, 61, 61},
    {R::kChar,  '\'', 0,   N,     42, 0},
    {R::kChar,  '"',  0,   N,     39, 0},
    {R::kChar,  0,    0,   C,     63, 63},
    {R::kAny,   0,    0,   E,     0,  0},
    // 21: digits of a number
    {R::kRange, '0',  '9', A | N, 21, 0},
    {R::kChar,  '.',  0,   A | N, 24, 0},
    {R::kAny,   0,    0,   P | C, 35, 35},
    // 24: digits after the point
    {R::kRange, '0',  '9', A | N, 24, 0},
    {R::kAny,   0,    0,   P | C, 36, 36},
    // 26: a name
    {R::kRange, 'a',  'z', A | N, 26, 0},
    {R::kRange, 'A',  'Z', A | N, 26, 0},
    {R::kRange, '0',  '9', A | N, 26, 0},
    {R::kChar,  '_',  0,   A | N, 26, 0},
    {R::kChar,  ':',  0,   A | C, 58, 58},
    {R::kChar,  '$',  0,   A | C, 39, 39},
    {R::kChar,  '#',  0,   A | C, 34, 40},
    {R::kAny,   0,    0,   P | C, 34, 37},
    // 34: after "<"
    {R::kChar,  '=',  0,   A | C, 44, 46},
    {R::kChar,  '>',  0,   A | C, 44, 48},
    {R::kAny,   0,    0,   P | C, 44, 50},
    // 37: after ">"
    {R::kChar,  '=',  0,   A | C, 44, 45},
    {R::kAny,   0,    0,   P | C, 44, 49},
    // 39: inside a string literal; 41: the character after a backslash
    {R::kChar,  '"',  0,   C,     38, 38},
    {R::kChar,  '\\', 0,   N,     41, 0},
    {R::kAny,   0,    0,   A | N, 39, 0},
    // 42: a comment, up to the end of the line
    {R::kChar,  '\n', 0,   P,     0,  0},
    {R::kChar,  0,    0,   P,     0,  0},
    {R::kAny,   0,    0,   N,     42, 0},
};
// clang-format on
const int kScriptLexRows = int(sizeof kScriptLexTable / sizeof kScriptLexTable[0]);
// A row added or removed shifts the states after it: the next column, kStringState, kEscapeState
// and the fallback row 20 in NextToken must then change along with this count.
static_assert(sizeof kScriptLexTable / sizeof kScriptLexTable[0] == 45);

namespace {
constexpr int kStringState = 39;
constexpr int kEscapeState = 41;

bool Matches(const ScriptLexRow& row, char16_t c)
{
    switch (row.test) {
    case ScriptLexRow::kChar:
        return c == row.first;
    case ScriptLexRow::kRange:
        return c >= row.first && c <= row.last;
    default:
        return true;
    }
}

// Compares exactly, which works because names arrive already folded to the upper case the tables
// are written in. -1 means that no word fits, so a word's code must not be negative.
int FindWord(const ScriptWord* table, const QString& text)
{
    for (; table->word[0]; ++table)
        if (text == QLatin1StringView(table->word))
            return table->code;
    return -1;
}
}

int CScriptObject::NextToken(const QString& source, int& position, CScriptToken& token)
{
    bool pastEnd = false;
    // Outside string literals every character is tested in upper case.
    const auto read = [&](bool upper) -> char16_t {
        // Past the end a zero is read, which the table takes as the end of the text; pastEnd tells
        // it from a zero character inside the source. Position still moves on, so that a push-back
        // undoes this read like any other.
        pastEnd = position < 0 || position >= source.size();
        char16_t c = pastEnd ? 0 : source.at(position).unicode();
        ++position;
        // Only a to z are folded; another letter, such as "é", fits no row of a name and fails as
        // an unknown character between tokens.
        if (upper && c >= 'a' && c <= 'z')
            c = char16_t(c - 'a' + 'A');
        return c;
    };
    char16_t c = read(true);
    int state = 0;
    for (;;) {
        // A literal that the text ends inside would be read for ever.
        if ((state == kStringState || state == kEscapeState) && pastEnd) {
            token.SetKind(kScriptError);
            token.SetStartPosition(position);
            return kScriptError;
        }
        int r = state;
        while (r < kScriptLexRows && !Matches(kScriptLexTable[r], c))
            ++r;
        if (r >= kScriptLexRows)
            r = 20; // unreachable: every group ends with a row for any character
        const ScriptLexRow& row = kScriptLexTable[r];
        // Append and push-back come before the read: both concern the character just tested, which
        // the read replaces.
        if (row.actions & ScriptLexRow::kAppend)
            token.AppendText(QChar(c));
        if (row.actions & ScriptLexRow::kPushBack)
            --position;
        if (row.actions & ScriptLexRow::kReadNext)
            c = read(row.next != kStringState);
        if (row.actions & ScriptLexRow::kError) {
            token.SetKind(kScriptError);
            // Position is already one past the unknown character, so an error excerpt that runs up
            // to the token's start includes it.
            token.SetStartPosition(position);
            return kScriptError;
        }
        if (row.actions & ScriptLexRow::kAccept) {
            // The kind is set first because ClassifyWord may replace it; for the same reason the
            // answer is taken from the token and not from the row.
            token.SetKind(row.next);
            token.SetSubtype(ClassifyWord(row, position, token));
            return token.GetKind();
        }
        state = row.next;
    }
}

int CScriptObject::ClassifyWord(const ScriptLexRow& row, int position, CScriptToken& token)
{
    // Position stands just past the token, after any push-back: LEN at 4 to 6 leaves it at 7, and
    // 7 - 3 gives the start 4.
    token.SetStartPosition(position - int(token.GetText().size()));
    const QString& text = token.GetText();
    if (row.next == kScriptStringVariable) {
        const int code = FindWord(kScriptStringFunctions, text);
        // "LEFT$" becomes a string function with its own code as subtype; "A$" becomes a name with
        // subtype kScriptStringVariable.
        token.SetKind(code >= 0 ? kScriptStringFunction : kScriptName);
        return code >= 0 ? code : kScriptStringVariable;
    }
    if (row.next == kScriptName) {
        const struct {
            const ScriptWord* table;
            int kind; // -1: the word's own code
        } tables[] = {{kScriptKeywords, -1},
                      {kScriptIntFunctions, kScriptIntFunction},
                      {kScriptFloatFunctions, kScriptFloatFunction},
                      {kScriptLogicalWords, kScriptLogical},
                      {kScriptModWord, kScriptMultiplicative}};
        // A keyword's code is both its kind and its subtype; for the other words the kind is the
        // group and the subtype the word. A name ending in "#" comes here too, but fits no word
        // and keeps the row's subtype.
        for (const auto& t : tables) {
            const int code = FindWord(t.table, text);
            if (code >= 0) {
                token.SetKind(t.kind < 0 ? code : t.kind);
                return code;
            }
        }
    }
    return row.subtype;
}
