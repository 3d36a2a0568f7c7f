// The "CONFLICT" label the merged pane shows above every unresolved conflict.
#pragma once

#include <memory>

class PhantomObject;
class TextBufferView;

// An HTML phantom in the view's font, the label colour (the scheme's foreground) on a background
// mixed from 85% of the view's and 15% of the label colour.
std::unique_ptr<PhantomObject> make_conflict_label(TextBufferView& view);
