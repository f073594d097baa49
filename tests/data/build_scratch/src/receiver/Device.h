#pragma once

// A header of a later folder, which platform may not use.
struct TDevice {};
