#pragma once
// The key of an encrypted file, derived once per password and file.
//
// The engine derives a file's key from the password and the salt at the head
// of the file with 64,000 rounds of PBKDF2-HMAC-SHA1 (the file format the
// program writes), some 70 ms of CPU, on every open: every connection of the
// pool, every check of a backup. The key derived once is kept for the life
// of the process and handed to the engine as a raw key with the file's salt,
// which opens the file exactly as the password does and derives nothing.
//
// The first raw key that opens a file proves that the derivation here is the
// engine's. Until then a file that refuses its raw key is tried with the
// password as well; should the password open it, the engine derives keys
// otherwise and raw keys are not used again.
#include <QByteArray>

struct sqlite3;

namespace plat::db {

// The engine's key text ("x'<key><salt>'") for `db`, opened on an existing
// file and not yet keyed: the salt is read through the engine's own
// descriptor of the file, so no descriptor of this process is opened or
// closed on it. Empty when raw keys are not used or the file is shorter
// than its salt; the caller then keys the handle with the password.
QByteArray RawKeyText(sqlite3* db, const QByteArray& password);

// The salt at the head of the file `db` is open on (not yet keyed, or
// keyed), read through the engine's own descriptor of it; empty when it
// cannot be read.
QByteArray FileSalt(sqlite3* db);

// The raw key (32 bytes) of a file whose salt (its first 16 bytes) is
// `salt`, for a reader of the file's pages of this program's own: the key
// kept for the password and salt, else derived and kept. Empty when raw
// keys are not used. The caller wipes it (WipeKeyText) when done.
QByteArray FileKey(const QByteArray& password, const QByteArray& salt);

// What an open keyed with RawKeyText found: the raw key opened the file,
// or the password opened a file that refused its raw key.
void NoteRawKeyOpened();
void NoteRawKeyRefusedWherePasswordOpened();
// True until a raw key has opened a file: a refusal may then be the
// derivation's and the password is tried too.
bool RawKeysUnproven();

// Overwrites a key text before it is freed.
void WipeKeyText(QByteArray& text) noexcept;

}  // namespace plat::db
