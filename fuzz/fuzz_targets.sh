# The fuzz targets, what each may be given at most, and the executions per
# second per worker each is meant to reach on a machine of CI's class.
# Sourced by run_fuzzers.sh and minimize_corpus.sh.
targets=(command_line rom_image identity_check bench_options rom_layout eeprom_part sysfs_names key_decoder)
declare -A max_len=(
  [command_line]=512         # five bench bytes and a command line
  [rom_image]=131073         # an operation byte and a whole 128 KB part
  [identity_check]=70000     # two files
  [bench_options]=1024
  [rom_layout]=8192          # the long images are rom_image's
  [eeprom_part]=2049         # a part and 512 bus steps
  [sysfs_names]=512
  [key_decoder]=256
)
declare -A speed_goal=(
  [command_line]=2000 [rom_image]=1000 [identity_check]=2000 [bench_options]=2000
  [rom_layout]=50000 [eeprom_part]=2000 [sysfs_names]=2000 [key_decoder]=2000
)
# The checked-in corpus keeps its inputs small (under 1 MB in all): the
# long images are the seeds', which the build writes.
declare -A corpus_max_len=([rom_image]=16385 [identity_check]=16384)
