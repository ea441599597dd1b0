#pragma once

namespace tovrelin {

// Libraries loaded later (Qt's plugins and what they need) are looked for only in the
// program's own folder and the system's, never in the working folder or on PATH, where another
// program could have planted one. On Windows; elsewhere the loader never looks in such places.
// False if the loader refused.
bool restrict_library_search();

} // namespace tovrelin
