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
// The typed password against the stored form, ignoring case; a damaged hash
// matches nothing.
bool CheckPassword(const QString& stored, const QString& typed);
// Clear text, another algorithm or a cost other than today's.
bool PasswordNeedsRenewal(const QString& stored);
