#pragma once

class QMimeData;

namespace tovrelin {

// The platform's ways of marking clipboard text as a password, so that clipboard histories and
// cloud clipboards that honour them leave it out; one file per platform.

// The marks that go with the text through Qt.
void add_secret_marks(QMimeData& data);

// The marks that Qt cannot carry, set beside its data once it has placed it.
void add_placed_secret_marks();

} // namespace tovrelin
