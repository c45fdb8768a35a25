/*
 * Holds the expected behaviour of the macro language as tables of C strings. They lead from the
 * smallest unit to the largest: tokens, single expressions, single conditions, whole scripts with
 * one or more runs, and finally sources that must fail to compile. Every expectation is text, even
 * for numbers, so a row checks the printed form along with the value. The arrays are inline, so
 * the test files that include them share one definition. A new rule of the language is covered by
 * adding a row to the table of its level.
 */
#pragma once

// The macro language by example: each row a source and what it must give.
// ScriptLanguageTest checks the rows; ScriptFuzzTest mutates their sources.

// Tokens as kind.subtype:text, blank-separated; a lexical error ends the list
// with ERR@ and the position reported.
struct LexCase {
    // C++ resolves its escapes first. "\n" is therefore a real line feed for the lexer, while
    // "\\n" inside a literal reaches it as a backslash and an n.
    const char* source;
    // A source read to its end closes with "63.63:" and no text. Positions after ERR@ count from
    // 1: the second point of "1.2.3" is the fourth character, so ERR@4. A literal that is left
    // open reports the place just past the end: "RETURN \"AB" has ten characters and gives ERR@11.
    const char* tokens;
};
// The suffix belongs to the name and decides what it is: "left$" is a function, but "left" alone
// is an ordinary name. A colon belongs to a label only when it follows directly, so "lbl:" is one
// token while "A :" is an error at the colon. Carriage returns and tabs leave no token, so
// "\r\n\t" gives a single line feed. The row with \xab is split into two C strings because the B
// after it is a hexadecimal digit and would otherwise be read as part of the escape.
inline const LexCase kLexCases[] = {
    // Names, keywords and functions are read in upper case; literals keep theirs.
    {"a = b1_x + 12\n", "34.37:A 44.47:= 34.37:B1_X 51.52:+ 35.35:12 62.62:\\n 63.63:"},
    {"A = B1_X + 12\n", "34.37:A 44.47:= 34.37:B1_X 51.52:+ 35.35:12 62.62:\\n 63.63:"},
    {"s$ = \"aB\"", "34.39:S$ 44.47:= 38.38:aB 63.63:"},
    {"for to step next if then else endif goto return end label",
     "0.0:FOR 1.1:TO 2.2:STEP 3.3:NEXT 4.4:IF 5.5:THEN 6.6:ELSE 7.7:ENDIF 8.8:GOTO 9.9:RETURN 10.10:END "
     "58.58:LABEL 63.63:"},
    {"asc len val instr int", "11.12:ASC 11.13:LEN 11.14:VAL 11.15:INSTR 11.16:INT 63.63:"},
    {"chr$ date$ left$ mid$ right$ str$ time$ ucase$ lcase$ csum$ ltrim$ rtrim$ trim$",
     "17.18:CHR$ 17.19:DATE$ 17.20:LEFT$ 17.21:MID$ 17.22:RIGHT$ 17.23:STR$ 17.24:TIME$ 17.25:UCASE$ "
     "17.26:LCASE$ 17.27:CSUM$ 17.28:LTRIM$ 17.29:RTRIM$ 17.30:TRIM$ 63.63:"},
    {"Float fval FLOAT# left", "31.32:FLOAT 31.33:FVAL 34.40:FLOAT# 34.37:LEFT 63.63:"},
    {"a and b or c mod d",
     "34.37:A 41.42:AND 34.37:B 41.43:OR 34.37:C 54.57:MOD 34.37:D 63.63:"},
    {"x$ y# lbl: \"s\"", "34.39:X$ 34.40:Y# 58.58:LBL: 38.38:s 63.63:"},
    // Operators: "<=", "<>" and ">=" are one token; with a blank they are two.
    {">= <= = <> > < + - * / , ( )",
     "44.45:>= 44.46:<= 44.47:= 44.48:<> 44.49:> 44.50:< 51.52:+ 51.53:- 54.55:* 54.56:/ 59.59:, 60.60:( "
     "61.61:) 63.63:"},
    {"< >", "44.50:< 44.49:> 63.63:"},
    // Numbers: one point at most, a digit before it.
    {"5. 1.25 007", "36.36:5. 36.36:1.25 35.35:007 63.63:"},
    {".5", "ERR@1"},
    {"1.2.3", "36.36:1.2 ERR@4"},
    {"A :", "34.37:A ERR@3"},
    // Literals: a backslash takes the next character as it is, a letter in upper case.
    {"\"a\\\"b\\nc\"", "38.38:a\"bNc 63.63:"},
    {"\"tab\there\"", "38.38:tab\there 63.63:"},
    // A comment runs to the line feed, which is then read twice.
    {"' note\nRETURN 1 ' done", "62.62:\\n 62.62:\\n 9.9:RETURN 35.35:1 63.63:"},
    {"\r\n\t", "62.62:\\n 63.63:"},
    {"", "63.63:"},
    // Characters the language does not know, outside literals.
    {"A = 1 # 2", "34.37:A 44.47:= 35.35:1 ERR@7"},
    {"$A", "ERR@1"},
    {"A = \xc2\xab" "B\xc2\xbb", "34.37:A 44.47:= ERR@5"},
    // A literal the text ends inside is an error, not an endless read.
    {"RETURN \"AB", "9.9:RETURN ERR@11"},
    {"RETURN \"AB\\", "9.9:RETURN ERR@12"},
};

// RETURN <expression> and the text it gives.
struct ValueCase {
    // The quotes of a text operand are part of the macro source and so are escaped here.
    // Characters beyond ASCII are given as UTF-8 bytes, for example \xc3\xa9 for é.
    const char* expression;
    // The form shows the type of the result: integers have no point, floats have six decimals. So
    // 7 / 2 must give "3", and 7.0 / 0.0 must give "0.000000" rather than an infinity.
    const char* result;
};
// A literal that is too large is limited before the sign applies, so 0 - 99999999999 is
// -2147483647, while VAL reads the sign with the digits and reaches -2147483648. Sums and products
// wrap instead: 65536 * 65536 is 2^32, which leaves 0. ASC gives a signed byte: é is 233 in
// Windows-1252, and 233 - 256 = -23. CHR$ keeps the low byte: 321 - 256 = 65, "A". Text positions
// count from 1, and INSTR answers -1 when nothing is found. INT gives -2147483648 for a value out
// of range on either side.
inline const ValueCase kValueCases[] = {
    // Arithmetic: four levels, left-associative, integers truncate.
    {"7 / 2", "3"},
    {"0 - 7 / 2", "-3"},
    {"7 MOD 0", "0"},
    {"7.0 / 0.0", "0.000000"},
    {"7.5 MOD 0.0", "0.000000"},
    {"(0 - 7) MOD 3", "-1"},
    {"0 - 7 MOD 3", "-1"},
    {"7.5 MOD 2.0", "1.500000"},
    {"2 + 3 * 4", "14"},
    {"(2 + 3) * 4", "20"},
    {"10 - 4 - 3", "3"},
    {"((((1))))", "1"},
    {"2.5 * 2.0 - 7.0", "-2.000000"},
    {"FLOAT(1) + 2.5", "3.500000"},
    {"1.5", "1.500000"},
    {"\"A\" + \"B\"", "AB"},
    // 32-bit integers wrap, division and remainder never trap.
    {"2147483647 + 1", "-2147483648"},
    {"65536 * 65536", "0"},
    {"(0 - 2147483647 - 1) / (0 - 1)", "-2147483648"},
    {"(0 - 2147483647 - 1) MOD (0 - 1)", "0"},
    {"99999999999", "2147483647"},
    {"0 - 99999999999", "-2147483647"},
    // Integer functions.
    {"ASC(\"A\")", "65"},
    {"ASC(\"\xc3\xa9\")", "-23"},
    {"ASC(\"\xe2\x82\xac\")", "-128"},
    {"ASC(\"\")", "0"},
    {"LEN(\"ABC\")", "3"},
    {"LEN(\"AB\" + CHR$(0) + \"C\")", "2"},
    {"VAL(\" -12abc\")", "-12"},
    {"VAL(\"x1\")", "0"},
    {"VAL(\"99999999999\")", "2147483647"},
    {"VAL(\"-99999999999\")", "-2147483648"},
    {"INSTR(\"ABCABC\", \"C\")", "3"},
    {"INSTR(\"ABCABC\", \"C\", 4)", "6"},
    {"INSTR(\"ABCABC\", \"A\", 0 - 5)", "1"},
    {"INSTR(\"ABC\", \"D\")", "-1"},
    {"INSTR(\"ABC\", \"\")", "-1"},
    {"INSTR(\"ABC\", \"C\", 9)", "-1"},
    {"INSTR(\"ABC\", \"c\")", "-1"},
    {"INT(2.7)", "2"},
    {"INT(0.0 - 2.7)", "-2"},
    {"INT(2147483647.9)", "2147483647"},
    {"INT(2147483648.0)", "-2147483648"},
    {"INT(0.0 - 3000000000.0)", "-2147483648"},
    // Float functions.
    {"FLOAT(0 - 3)", "-3.000000"},
    {"FVAL(\"2.5\")", "2.500000"},
    {"FVAL(\" -1.5e2x\")", "-150.000000"},
    {"FVAL(\"e5\")", "0.000000"},
    // String functions.
    {"CHR$(65)", "A"},
    {"CHR$(321)", "A"},
    {"CHR$(128)", "\xe2\x82\xac"},
    {"CHR$(66.9)", "B"},
    {"STR$(12) + STR$(0 - 5)", "12-5"},
    {"STR$(1.5)", "1.500000"},
    {"STR$(FLOAT(2) / 3.0)", "0.666667"},
    {"LEFT$(\"ABC\", 2)", "AB"},
    {"LEFT$(\"ABC\", 0 - 1)", ""},
    {"LEFT$(\"ABC\", 5)", "ABC"},
    {"RIGHT$(\"ABC\", 2)", "BC"},
    {"RIGHT$(\"ABC\", 0)", ""},
    {"RIGHT$(\"ABC\", 3)", "ABC"},
    {"MID$(\"ABC\", 0, 2)", "AB"},
    {"MID$(\"ABC\", 2)", "BC"},
    {"MID$(\"ABCDE\", 2, 2)", "BC"},
    {"MID$(\"ABC\", 3, 5)", "C"},
    {"MID$(\"ABC\", 4)", ""},
    {"MID$(\"ABC\", 5, 1)", ""},
    {"MID$(\"ABC\", 2, 0 - 1)", ""},
    {"MID$(\"ABC\", (1 + 1), (1))", "B"},
    {"UCASE$(\"abc\xc3\xa9\")", "ABC\xc3\x89"},
    {"LCASE$(\"ABC\")", "abc"},
    {"LTRIM$(\" \t a \")", "a "},
    {"RTRIM$(\" a \r\n\")", " a"},
    {"TRIM$(\"  a b  \")", "a b"},
    {"CSUM$(1, \"12345\")", "7"},
    {"CSUM$(0, \"*CODE39*\")", "W"},
    {"CSUM$(8, \"1\")", ""},
    {"UCASE$(LEFT$(\"abc\", 1 + 1)) + MID$(\"xyz\", LEN(\"ab\"))", "AByz"},
};

// IF <condition> THEN: 1 when true.
struct ConditionCase {
    // Both sides of a comparison need the same type. Texts can be tested with = and <> only; A$ <
    // B$ is among the sources that do not compile.
    const char* condition;
    // "0" means that the condition compiles and is false. A condition that does not compile
    // belongs in kErrorCases.
    const char* result;
};
// With AND and OR on one level, the order of writing decides. In 1 < 2 OR 2 < 1 AND 1 > 2, true OR
// false is true, then true AND false is false, so "0"; if AND went first, the answer would be "1".
// That row guards the rule. Arithmetic comes before comparison, so 1 + 1 = 2 compares 2 with 2.
// Texts are compared with regard to case. The fractions used, 0.5, 1.25 and 1.5, are exact in
// binary, so rounding cannot disturb the rows.
inline const ConditionCase kConditionCases[] = {
    {"1 < 2", "1"},
    {"2 <= 2", "1"},
    {"3 > 2", "1"},
    {"2 >= 3", "0"},
    {"1 = 1", "1"},
    {"1 <> 1", "0"},
    {"1.5 > 1.25", "1"},
    {"0.5 = 0.5", "1"},
    {"\"a\" = \"A\"", "0"},
    {"\"a\" <> \"A\"", "1"},
    {"\"ab\" = \"a\" + \"b\"", "1"},
    {"1 < 2 AND 2 < 1", "0"},
    {"1 < 2 OR 2 < 1", "1"},
    // AND and OR share a level: (T OR F) AND F.
    {"1 < 2 OR 2 < 1 AND 1 > 2", "0"},
    {"1 + 1 = 2 AND (2 > 1 OR 1 > 2)", "1"},
};

// Statements: source, parameters set before the first run (name=value,
// separated by ";", the suffix giving the type), and the result of each run,
// separated by "|"; "STOPPED" for a run its limits ended.
struct ScriptCase {
    // The statements are separated by line feeds; the last one may go without.
    const char* source;
    // Empty when nothing is set. A value is converted to the type its suffix gives: a=7.9 becomes
    // the integer 7, b$=x y keeps its blank, c#=1.25 stays a float. An integer out of range is
    // limited, so A=-99999999999 reads back as -2147483648.
    const char* parameters;
    // The number of fields is also the number of runs: "6" asks for one run, "5|5" for two.
    const char* results;
};
// FOR tests before its body, so 5 TO 1 skips it and leaves I = 5 and S = 0, printed as "50". A
// finished loop leaves its variable one step past the limit: 1 TO 3 ends with 4. The limit is read
// again in each round, so raising N from 2 to 5 inside the loop ends with I = 6. A working
// variable starts from zero in every run, so with A = 5 the sum B = B + A is 5 both times, not 5
// and then 10. Doubling two characters 30 times would make 2^31, so a short loop can also hit a
// limit.
inline const ScriptCase kScriptCases[] = {
    // Loops.
    {"S = 0\nFOR I = 1 TO 3\nS = S + I\nNEXT I\nRETURN S", "", "6"},
    {"FOR I = 1 TO 3\nNEXT I\nRETURN I", "", "4"},
    {"FOR I = 5 TO 1\nS = 1\nNEXT I\nRETURN STR$(I) + STR$(S)", "", "50"},
    {"FOR I = 1 TO 10 STEP 3\nS = S + I\nNEXT I\nRETURN S", "", "22"},
    {"FOR I = 1 TO 3\nFOR J = 1 TO I\nS = S + 1\nNEXT J\nNEXT I\nRETURN S", "", "6"},
    {"N = 2\nFOR I = 1 TO N\nN = 5\nNEXT I\nRETURN I", "", "6"},
    {"A$ = \"\"\nFOR I = 1 TO 4\nA$ = A$ + CHR$(64 + I)\nNEXT I\nRETURN A$", "", "ABCD"},
    // IF: a single-line IF skips the one statement after it when false.
    {"A = 1\nIF A > 1 THEN A = 5\nA = A + 1\nRETURN A", "", "2"},
    {"A = 2\nIF A > 1 THEN A = 5\nA = A + 1\nRETURN A", "", "6"},
    {"IF 1 > 2 THEN L:\nA = 7\nRETURN A", "", "0"},
    {"IF 1 < 2 THEN RETURN \"yes\"\nRETURN \"no\"", "", "yes"},
    {"IF A > 2 THEN\nB$ = \"big\"\nELSE\nB$ = \"small\"\nENDIF\nRETURN B$", "A=3", "big"},
    {"IF A > 2 THEN\nB$ = \"big\"\nELSE\nB$ = \"small\"\nENDIF\nRETURN B$", "A=1", "small"},
    {"IF A > 2 THEN\nB$ = \"big\"\nENDIF\nRETURN B$ + \".\"", "A=1", "."},
    // GOTO and labels.
    {"GOTO L\nRETURN 1\nL:\nRETURN 2", "", "2"},
    {"GOTO L\nL: RETURN 3", "", "3"},
    {"I = 0\nL: I = I + 1\nIF I < 5 THEN GOTO L\nRETURN I", "", "5"},
    {"LABEL\nI = I + 1\nIF I < 3 THEN GOTO LABE\nRETURN I", "", "3"},
    {"' comments only here\nRETURN 1 ' and here\n", "", "1"},
    // Parameters keep their values; working variables start from zero each run.
    {"B = B + A\nRETURN B", "A=5", "5|5"},
    {"RETURN STR$(A) + \"/\" + B$ + \"/\" + STR$(C#)", "", "0//0.000000"},
    {"RETURN STR$(a) + B$ + STR$(c# * 2.0)", "a=7.9;b$=x y;c#=1.25", "7x y2.500000"},
    {"RETURN A", "A=-99999999999", "-2147483648"},
    // Runs that never reach their RETURN are stopped and give nothing.
    {"L: GOTO L\nRETURN 1", "", "STOPPED|STOPPED"},
    {"FOR I = 1 TO 5 STEP 0\nNEXT I\nRETURN I", "", "STOPPED"},
    {"FOR I = 1 TO 5 STEP 0 - 1\nNEXT I\nRETURN I", "", "STOPPED"},
    {"A$ = \"ab\"\nL: A$ = A$ + A$\nGOTO L\nRETURN A$", "", "STOPPED"},
    {"A$ = \"ab\"\nFOR I = 1 TO 30\nA$ = A$ + A$\nNEXT I\nRETURN LEFT$(A$, 2)", "", "STOPPED"},
};

// Sources that do not compile and the whole error text: the messages in the
// order they accumulate, then the source line up to each located error.
struct ErrorCase {
    // Where several errors would be possible, the row also fixes which one is found first and
    // whether compiling goes on after it.
    const char* source;
    // Compared as a whole, with wording, blanks and line feeds. The messages come first, then an
    // empty line, then one source fragment for each located error. An error at the very start of a
    // line has an empty fragment, hence the three line feeds after "Invalid statement". Errors
    // without a place, such as a missing label, end after the message.
    const char* errors;
};
// One mistake is often reported by each level it passes through. RETURN LEN 5 fails in the
// function (no bracket), then in the operand, then in the whole expression: three messages, and
// three fragments that grow shorter. A branch needs something to land on, so IF 1 = 1 THEN RETURN
// 1 fails as the last statement, while with another RETURN after it such an IF compiles. Labels
// and variables share their names, so A: fails once A is a variable, but A, A$ and A# are three
// different names and can stand side by side.
inline const ErrorCase kErrorCases[] = {
    {"", "No source code found\n"},
    {"' only a comment\n\n", "No source code found\n"},
    {"RETURN 1 # 2", "Invalid input\n\nRETURN 1 #\n"},
    {"A = 1\nRETURN \"open", "Invalid input\n\nRETURN \"open\n"},
    {"A = 1\nEND", "Invalid statement\n\n\n"},
    {"RETURN 1\n5", "Invalid statement\n\n\n"},
    {"RETURN 1\nA = 2", "Script must end with RETURN or GOTO\n"},
    {"L:\nGOTO L", "Script must have a RETURN statement\n"},
    {"GOTO X\nRETURN 1", "Cannot find label - X\n"},
    {"GOTO X\nX = 1\nRETURN X", "Cannot find label - X\n"},
    {"IF 1 = 1 THEN\nA = 1\nELSE\nA = 2\nELSE\nA = 3\nENDIF\nRETURN A", "Cannot find label - \n"},
    {"IF 1 = 1 THEN\nRETURN 1", "IF statement incomplete - no ENDIF found\n\nIF 1 = 1 \n"},
    {"IF 1 = 1 THEN\nRETURN 1\nENDIF", "IF statement branch out of range\n"},
    {"IF 1 = 1 THEN RETURN 1", "IF statement branch out of range\n"},
    {"L: FOR I = 1 TO 2\nRETURN I", "FOR loop does not nave NEXT statement\n\nL: \n"},
    {"A = 1\nGOTO A", "Symbol name already exists but is wrong type\n\nGOTO \n"},
    {"A = 1\nA$ = \"x\"\nA# = 1.0\nRETURN LEFT$(A$, A)\nA:", "Label or symbol already exists\n\n\n"},
    {"A 1\nRETURN A", "\"=\" missing\n\nA \n"},
    {"A = 1 THEN 2", "Expression expected or invalid expression\n\nA = 1 \n"},
    {"RETURN 1 TO", "Expression expected or invalid expression\n\nRETURN 1 \n"},
    {"A$ = 1", "Invalid expression or wrong type (cannot parse)\n\nA$ = \n"},
    {"A = 1 + 2.5", "Invalid expression or wrong type (cannot parse)\n\nA = \n"},
    {"RETURN LEN 5",
     "Left bracket missing\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN LEN \nRETURN \nRETURN \n"},
    {"RETURN LEN(5)",
     "String expected\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN LEN(\nRETURN \nRETURN \n"},
    {"RETURN UCASE$()",
     "String expected\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN UCASE$(\nRETURN \nRETURN \n"},
    {"RETURN LEN(A$",
     "Right bracket missing\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN LEN(A$\nRETURN \nRETURN \n"},
    {"RETURN INT(1)",
     "Expected floating point expression\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN INT(\nRETURN \nRETURN \n"},
    {"RETURN LEFT$(1, 2)",
     "Expected string variable or literal\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN LEFT$(\nRETURN \nRETURN \n"},
    {"RETURN LEFT$(A$ 2)",
     "Comma expected\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN LEFT$(A$ \nRETURN \nRETURN \n"},
    {"RETURN DATE$(F$ 1)",
     "Expected comma or right parenthesis\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN DATE$(F$ \nRETURN \nRETURN \n"},
    {"RETURN TIME$(F$, 1)",
     "Right bracket missing\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN TIME$(F$\nRETURN \nRETURN \n"},
    // The first integer of MID$ ends at the first comma, even one of a call inside it.
    {"RETURN MID$(A$, INSTR(A$, B$), 1)",
     "Expected an integer expression\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN MID$(A$, INSTR(A$, \nRETURN \nRETURN \n"},
    {"RETURN MID$(A$, 1",
     "Expected comma or right parenthesis\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN MID$(A$, 1\nRETURN \nRETURN \n"},
    {"RETURN LEFT$(A$, )",
     "Expression expected or invalid expression\nExpected an operand\n"
     "Invalid expression or wrong type (cannot parse)\n\nRETURN LEFT$(A$, \nRETURN \nRETURN \n"},
    {"RETURN LEFT$(A$, 1.5)",
     "Expected an integer expression\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN LEFT$(A$, \nRETURN \nRETURN \n"},
    {"RETURN STR$(A$)",
     "Expression expected or invalid expression\nExpected an operand\n"
     "Invalid expression or wrong type (cannot parse)\n\nRETURN STR$(\nRETURN \nRETURN \n"},
    {"RETURN CSUM$(A$, B$)",
     "Integer expected\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN CSUM$(\nRETURN \nRETURN \n"},
    {"RETURN STR$(FLOAT(1.5))",
     "Expected an integer expression\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "Expected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN STR$(FLOAT(\nRETURN STR$(\nRETURN STR$(\nRETURN \nRETURN \n"},
    {"RETURN LEN(A$ + 1 +)",
     "Expected an operand\nInvalid expression or wrong type (cannot parse)\nExpected an operand\n"
     "Invalid expression or wrong type (cannot parse)\n"
     "\nRETURN LEN(A$ + 1 +\nRETURN LEN(\nRETURN \nRETURN \n"},
    {"FOR I = TO 3\nNEXT I\nRETURN I",
     "Expected an operand\nInvalid FOR loop initialisation expression\n\nFOR I = \nFOR I = \n"},
    {"FOR I = 1.5 TO 3\nNEXT I\nRETURN I", "Expected an integer expression\n\nFOR I = \n"},
    {"FOR I = 1 TO 3 STEP 1.5\nNEXT I\nRETURN I", "Expected an integer expression\n\nFOR I = 1 TO 3 STEP \n"},
    {"FOR A$ = 1 TO 2", "Integer expected\n\nFOR \n"},
    {"RETURN (1 + 2", "Unmatched brackets in expression\nInvalid expression or wrong type (cannot parse)\n"
                      "\nRETURN (1 + 2\nRETURN \n"},
    {"RETURN 1 +\n", "Expected an operand\nInvalid expression or wrong type (cannot parse)\n\nRETURN 1 +\nRETURN \n"},
    {"RETURN ()\n",
     "Expected an operand\nExpected an operand\nInvalid expression or wrong type (cannot parse)\n"
     "\nRETURN (\nRETURN \nRETURN \n"},
    {"RETURN 1 2", "Expected an operator\nInvalid expression or wrong type (cannot parse)\n\nRETURN 1 \nRETURN \n"},
    {"RETURN 1, 2", "Expected an operator\nInvalid expression or wrong type (cannot parse)\n\nRETURN 1\nRETURN \n"},
    {"A = 1\nA:\nRETURN A", "Label or symbol already exists\n\n\n"},
    {"GOTO 5\nRETURN 1", "Label expected\n\nGOTO \n"},
    {"IF 1 = 1 THEN IF 2 = 2 THEN RETURN 1\nRETURN 2", "Nested IF statements not allowed\n\nIF 1 = 1 THEN \n"},
    {"IF 1 = 1 THEN\nIF 2 = 2 THEN A = 1\nENDIF\nRETURN A", "Nested IF statements not allowed\n\n\n"},
    {"IF 1 = 1 RETURN 1\n", "IF without THEN\n\nIF 1 = 1 RETURN 1\n"},
    {"IF 1 THEN A = 1\nRETURN A", "Invalid conditional expression\n\nIF \n"},
    {"IF A > 1 AND B THEN A = 1\nRETURN A", "Invalid conditional expression\n\nIF \n"},
    {"IF A$ < B$ THEN A = 1\nRETURN A", "Invalid conditional expression\n\nIF \n"},
    {"IF (1 > 2) = (2 > 1) THEN A = 1\nRETURN A", "Invalid conditional expression\n\nIF \n"},
    {"IF (1 = 1 THEN A = 1\nRETURN A",
     "Unmatched brackets in expression\nInvalid expression or wrong type (cannot parse)\n\nIF (1 = 1 \nIF \n"},
    {"IF 1 = 1 THEN FOR I = 1 TO 2\nNEXT I\nRETURN 1", "FOR not allowed after THEN\n\nIF 1 = 1 THEN \n"},
    {"ELSE\nRETURN 1", "ELSE without IF\n\n\n"},
    {"RETURN 1\nENDIF", "ENDIF without IF\n\n\n"},
    {"FOR I = 1 STEP 2\nNEXT I\nRETURN 1", "Missing TO after FOR statement\n\nFOR I = 1 \n"},
    {"FOR I = 1 TO 10", "Invalid delimiter for limit expression\n\nFOR I = 1 TO 10\n"},
    {"FOR I = 1 TO 10 THEN", "Invalid delimiter for limit expression\n\nFOR I = 1 TO 10 \n"},
    {"FOR I = 1 TO +\nNEXT I\nRETURN 1",
     "Expected an operand\nInvalid FOR loop limit expression\n\nFOR I = 1 TO \nFOR I = 1 TO \n"},
    {"FOR I = 1 TO 3 STEP 1 THEN", "Invalid delimiter for STEP expression\n\nFOR I = 1 TO 3 STEP 1 \n"},
    {"FOR I = 1 TO 3 STEP *\nNEXT I\nRETURN 1",
     "Expected an operand\nInvalid FOR loop step size expression\n\nFOR I = 1 TO 3 STEP \nFOR I = 1 TO 3 STEP \n"},
    {"NEXT I\nRETURN 1", "NEXT without FOR\n\n\n"},
    {"FOR I = 1 TO 2\nNEXT J\nRETURN 1", "NEXT does not match previous FOR\n\nNEXT \n"},
    {"FOR I = 1 TO 2\nFOR J = 1 TO 2\nNEXT I\nNEXT J\nRETURN 1", "NEXT does not match previous FOR\n\nNEXT \n"},
    {"RETURN 1 = 1", "Expected integer or string expression\n\nRETURN \n"},
    {"RETURN 1 + 2.5", "Expected integer or string expression\n\nRETURN \n"},
    {"RETURN (1 > 2) + (2 > 1)", "Expected integer or string expression\n\nRETURN \n"},
    {"RETURN 1\nRETURN", "Expected an operand\nInvalid expression or wrong type (cannot parse)\n\nRETURN\nRETURN\n"},
};
