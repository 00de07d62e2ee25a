#pragma once
// A start while another copy runs on the program folder. The POS starts roomlink after writing
// a sale to Hotel.txt and waits for its answer; a copy already running answers for the sale it
// loaded, not for another one written since.
#include <QString>
#include <vx/safefile.h>

namespace hotel {

// Whether a start beside a running copy answers CLOSE: the running copy keeps the fingerprint
// (loadedMark) of a sale it loaded, and Hotel.txt is there but holds other bytes (or cannot be
// read). With nothing loaded yet, the same sale, or no Hotel.txt, there is nothing to answer.
bool SecondStartCloses(const QString &loadedMark, const vx::files::Stamp &sale, const vx::files::ReadResult &read);

// Before the program lock is taken: when another copy holds it and SecondStartCloses, writes
// CLOSE to HOTEL_RESPONSE.TXT (the sale was not charged). The lock's own message follows.
void AnswerSecondStart();

} // namespace hotel
