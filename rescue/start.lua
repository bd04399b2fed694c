-- Each label of the boot menu runs this first (syslinux's lua.c32). The
-- stick's kernel needs a CPU with CMOV (Pentium Pro, Pentium II, Athlon or
-- later); on an older CPU it stops with a message that no one may see. Here
-- one line says so on the screen, with a beep, and the PC waits there.
-- Otherwise the label's own entry boots, with the words typed after it:
-- below some 36 MB of RAM the kernel cannot unpack itself and nothing
-- more is seen, so the line before it says what the stick needs.
local cpu = require "cpu"
local syslinux = require "syslinux"

local label = arg[1]
if cpu.flags()["flags.cmov"] ~= "yes" then
  print("\aThis CPU has no CMOV (it is older than a Pentium Pro, Pentium II or Athlon): " ..
        "the stick's Linux cannot run on it, and nothing was written to the card.")
  while true do syslinux.sleep(60) end
end
print("Starting the stick's Linux: it needs @MEMORY_FLOOR_MB@ MB of RAM; if nothing follows, this PC has less.")
local command = "linux-" .. label
for i = 2, #arg do command = command .. " " .. arg[i] end
syslinux.run_command(command)
