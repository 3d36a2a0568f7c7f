// A phantom the text control can show: besides measuring and refreshing, it makes the control that
// draws it and says whether it spans the text's whole width.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/storage/phantoms/phantom_object.h"

class control;

class control_phantom : public PhantomObject {
public:
    // A new control each call; the caller owns it.
    virtual SP<control> make_control() = 0;
    virtual bool wants_full_width() const = 0;
};
