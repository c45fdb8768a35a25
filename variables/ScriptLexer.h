#pragma once

// The tables of the macro language's lexer: the words it knows and the state
// machine that reads tokens (run by CScriptObject::NextToken).

// One word and its token code; each table ends with an empty word.
struct ScriptWord {
    const char* word;
    int code;
};

extern const ScriptWord kScriptKeywords[];
extern const ScriptWord kScriptIntFunctions[];
extern const ScriptWord kScriptStringFunctions[];
extern const ScriptWord kScriptFloatFunctions[];
extern const ScriptWord kScriptLogicalWords[];
extern const ScriptWord kScriptModWord[];

// One row of the state machine. A state is the index of the first row of a
// group of alternatives; each group ends with a row that takes any character.
struct ScriptLexRow {
    enum Test { kChar, kRange, kAny };
    enum Action : unsigned { kAppend = 1, kPushBack = 2, kReadNext = 4, kError = 8, kAccept = 16 };
    Test test;
    char16_t first;
    char16_t last;
    unsigned actions;
    int next; // the next state, or the token kind on accept
    int subtype;
};

extern const ScriptLexRow kScriptLexTable[];
extern const int kScriptLexRows;
