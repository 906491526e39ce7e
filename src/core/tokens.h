// Tokenizers of the system's text readers. A delimiter set is a string of
// characters (never matching the terminating NUL); runs of delimiters separate
// tokens. Tokens handed out as char* are malloc'd and freed by the caller.
#pragma once

#include <cstddef>

#include "core/vqtypes.h"

// Position past the leading delimiters of line (null for null).
const char* skipover(const char* line, const char* delim);
inline char* skipover(char* line, const char* delim)
{
    return const_cast<char*>(skipover(static_cast<const char*>(line), delim));
}

// Copies the next token into token (cap bytes with its NUL; a longer token is cut
// but consumed whole) and returns the position after the delimiters that follow
// it; null, with token empty, when line is null or holds only delimiters.
const char* parse(const char* line, char* token, size_t cap, const char* delim);
inline char* parse(char* line, char* token, size_t cap, const char* delim)
{
    return const_cast<char*>(parse(static_cast<const char*>(line), token, cap, delim));
}
template <size_t N>
const char* parse(const char* line, char (&token)[N], const char* delim)
{
    return parse(line, token, N, delim);
}
template <size_t N>
char* parse(char* line, char (&token)[N], const char* delim)
{
    return parse(line, token, N, delim);
}

// Frees *token (null afterwards), then stores the next token as a new string and
// returns the position after the delimiters that follow it. Returns line unchanged
// when it is empty or delim is null/empty, null when line is null.
char* dparse(char* line, char** token, const char* delim);
// Skips leading delimiters, returns the next token as a new string and leaves
// *line just after it; null at the end or when delim is null/empty.
char* getok(char** line, const char* delim);
// The next token (by dparse) through atoi, atof, posvalue or "%ld"; 0 when absent.
int itok(char** line, const char* delim);
double ftok(char** line, const char* delim);
double postok(char** line, const char* delim);
long ltok(char** line, const char* delim);

// The next field of a line with free delimiters (runs, skipped around fields) and
// special delimiters (one ends a field, so two in a row give an empty field).
// Null for an empty field or at the end; only a move of *line tells them apart.
char* extok(char** line, const char* fredel, const char* specdel);
// All fields of line by extok, in order; an empty field is an entry with a null
// name. Null when line is null or both sets are empty.
namlist* cdlparse(const char* line, const char* fredel, const char* specdel);
// For "key=value": returns the position of the last '=' and stores atof(value) in
// *v; without '=' returns 0 and converts the whole token; null stores 0.
int kval(const char* tok, double* v);
