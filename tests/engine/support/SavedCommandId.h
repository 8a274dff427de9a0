#pragma once

#include <cstdint>

#include "EngineCommand.h"

// Restores the process-wide id counter after a test moved it, as a test near
// the wrap does.
class CSavedCommandId
{
public:
    CSavedCommandId() : saved(nextCommandId.load()) {}
    ~CSavedCommandId() { nextCommandId.store(saved); }
    CSavedCommandId(const CSavedCommandId&) = delete;
    CSavedCommandId& operator=(const CSavedCommandId&) = delete;

private:
    int32_t saved;
};
