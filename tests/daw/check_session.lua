-- Run by ardour7-lua (see ardour_test.sh). Loads a saved snapshot and prints what Ardour restored
-- for the plug-in on the track "Under Test", one "restored <label> <value>" line per parameter.
-- Settings from the environment: KALUSTRA_SESSION_DIR, KALUSTRA_SNAPSHOT, KALUSTRA_PLUGIN.

local session_dir = assert (os.getenv ("KALUSTRA_SESSION_DIR"))
local snapshot = assert (os.getenv ("KALUSTRA_SNAPSHOT"))
local plugin_name = assert (os.getenv ("KALUSTRA_PLUGIN"))

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no Dummy backend")
backend:set_device_name ("Silence")
assert (AudioEngine:start (false) == 0, "the audio engine did not start")
assert (load_session (session_dir, snapshot), "cannot load " .. snapshot)

local track = Session:route_by_name ("Under Test")
assert (not track:isnil (), "no track Under Test")
local processor = track:nth_plugin (0)
assert (not processor:isnil (), "the track has no plug-in")
local insert = processor:to_insert ()
assert (not insert:isnil (), "the plug-in did not load (Ardour kept a stub)")
local plugin = insert:plugin (0)
assert (plugin:name () == plugin_name, "unexpected plug-in " .. plugin:name ())
print ("restored plugin", plugin:name ())

for j = 0, plugin:parameter_count () - 1 do
	print ("restored " .. plugin:parameter_label (j) .. " " .. ARDOUR.LuaAPI.get_processor_param (processor, j, true))
end
close_session ()
