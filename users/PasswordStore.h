#pragma once

#include <QString>

// How the user list keeps passwords: the salted, memory-hard Argon2id hash in
// its encoded string form ("$argon2id$v=19$m=...,t=...,p=...$salt$hash"),
// which carries its own salt and cost. The hash is made from the password
// with its letters folded to one case, so that a password typed in other
// capitals is still accepted. Any stored text that does not start with
// "$argon2" is the clear text an administrator wrote.

// The encoded hash of the password at today's cost; empty when it could not
// be made (out of memory).
QString HashPassword(const QString& password);
bool IsClearPassword(const QString& stored);
// A stored form that a login can be checked against: clear text, or an
// Argon2id or Argon2i hash whose encoded form reads and whose cost stays
// within a few times today's. A hash names its own cost, and one check of a
// hash at any cost it names could take minutes and gigabytes.
bool IsReadablePassword(const QString& stored);
// The typed password against the stored form, ignoring case; a form that is
// not readable matches nothing. Every check takes the time of one hash at
// today's cost or more, clear text included, so that the time a refusal
// takes does not tell which users exist or how their passwords are kept.
bool CheckPassword(const QString& stored, const QString& typed);
// Takes the time of a check and matches nothing: for a name that is not known
// and a stored form that cannot be read.
void CheckNoPassword(const QString& typed);
// Clear text, another algorithm or a cost other than today's.
bool PasswordNeedsRenewal(const QString& stored);
