#include "cli/cache_notice.h"

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "services/result_cache.h"
#include "platform/visible_text.h"

void SayCacheRefused(ResultCache& cache) {
  const std::string why = cache.TakeRefusal();
  if (why.empty()) return;
  std::fprintf(stderr, "orvanto: %s: the run goes on without the cache\n",
               VisibleText(why, TextOrigin::kHost, LocaleIsUtf8()).c_str());
}
