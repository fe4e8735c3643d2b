/* peak_of RESULT COMMAND [ARG...]: runs COMMAND with nothing on standard
 * input and its output dropped, and writes "EXIT PEAK_KIB" to RESULT. A
 * child's peak counts the process it was forked from until its exec, so
 * the benchmarks fork their commands from this small program rather than
 * from themselves, which hold whole boards. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  FILE* out = fopen(argv[1], "w");
  if (!out) return 1;
  fprintf(out, "%d %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss);
  return fclose(out) == 0 ? 0 : 1;
}
