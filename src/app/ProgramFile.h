#pragma once

namespace app {

// Reads the program's own file ahead, whole and in file order, unless the system holds most of
// it already. Run from a disc, the pages the start-up touches lie scattered through the file and
// the kernel reads each with its neighbours: some hundred and seventy seeks, 19 s on a DVD,
// while the whole file in order takes its length at the medium's rate, 2 s. Called first thing
// before the program's own constructors, which touch pages all over it; it writes nothing.
void readProgramAhead();

// The same for a file the start-up reads whole, the catalogue: read in file order first, it is
// one seek, where the listing's threads, reading their blocks side by side, would make it many.
void readFileAhead(const char* path);

} // namespace app
