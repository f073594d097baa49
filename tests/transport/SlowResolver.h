#pragma once

// Host names ending in ".slow.test" take as long as a name server that does
// not answer: the socket library's resolver call waits until Release (or ten
// seconds), then finds nothing. Other names resolve as usual.
namespace kvx::test {

void HoldSlowLookups();
void ReleaseSlowLookups();
// Lookups of slow names that have not returned yet.
int SlowLookupsRunning();

}  // namespace kvx::test
