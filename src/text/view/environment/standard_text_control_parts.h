// The parts every text control of the program is made with: the text command table and the inline
// diff phantoms of its buffer.
#pragma once

struct text_control_parts;

const text_control_parts& standard_text_control_parts();
