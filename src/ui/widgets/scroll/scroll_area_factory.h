// Making a scroll area around a content, letting the content's own scroll target decide which ways
// it scrolls or not.
#pragma once

class control;
class scroll_area_control;

// The content's own target when it has one and decides; otherwise a target the area owns: for a
// content with a target of its own, one that scrolls both ways and asks the content everything
// else; for a content without one, one that only remembers the offset shown.
scroll_area_control* make_scroll_area(control* content, bool content_decides);
