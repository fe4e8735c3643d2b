// What a command that keeps its results in a ResultCache says when the
// cache is refused (not the running user's alone): one line on standard
// error, and the run goes on without the cache.
#pragma once

class ResultCache;

// Says why cache was refused, once: nothing when it was not, or when it
// was said already.
void SayCacheRefused(ResultCache& cache);
