// A phantom object that counts its destructions and answers refresh as told.
#pragma once

#include "text/storage/phantoms/phantom_object.h"

struct counted_phantom : PhantomObject {
    explicit counted_phantom(int* destroyed, bool changes = false)
        : destroyed_(destroyed), changes_(changes) {}
    ~counted_phantom() override { ++*destroyed_; }
    phantom_size measure(double available_width) override { return {available_width / 2, 10}; }
    bool refresh() override { return changes_; }

private:
    int* destroyed_;
    bool changes_;
};
