#pragma once

class QFrame;

namespace tovrelin {

// A frame that is there only for its border, told apart from a window for assistive tools:
// Qt reports a QFrame as a border, which AT-SPI calls a frame, and Orca takes a frame for a
// window of its own, keeps its focus elsewhere and says nothing of the buttons inside. This
// one is reported as a plain container, as a QWidget is. Nothing changes on screen.
void report_as_plain_container(QFrame& frame);

} // namespace tovrelin
