-- Run by ardour7-lua (see ardour_test.sh). Creates a session on the "None (Dummy)" backend, records
-- a test signal onto a stereo track, inserts the plug-in on that track and saves one snapshot per
-- amount ("amount0", "amount1"). Settings come from the environment:
--   KALUSTRA_SESSION_DIR  session folder (created; must not exist)
--   KALUSTRA_SOURCE       "device:<Dummy backend device>" or "generator:<Lua DSP script name>"
--   KALUSTRA_PLUGIN       the plug-in's name in Ardour's VST3 list
--   KALUSTRA_SECONDS      seconds to record
-- Any failure raises an error, which makes ardour7-lua exit non-zero.

local session_dir = assert (os.getenv ("KALUSTRA_SESSION_DIR"))
local source = assert (os.getenv ("KALUSTRA_SOURCE"))
local plugin_name = assert (os.getenv ("KALUSTRA_PLUGIN"))
local seconds = tonumber (assert (os.getenv ("KALUSTRA_SECONDS")))
local session_name = ARDOUR.LuaAPI.path_get_basename (session_dir)
local rate = 48000

local kind, what = source:match ("^(%a+):(.+)$")
assert (kind == "device" or kind == "generator", "KALUSTRA_SOURCE must be device:... or generator:...")

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no Dummy backend")
assert (backend:set_device_name (kind == "device" and what or "Silence") == 0, "unknown Dummy device " .. what)
backend:set_sample_rate (rate)
backend:set_buffer_size (512)
assert (AudioEngine:start (false) == 0, "the audio engine did not start")
assert (create_session (session_dir, session_name, rate), "cannot create the session")

local function new_track (name)
	local list = Session:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
	                                      ARDOUR.TrackMode.Normal, true, false)
	assert (list:size () == 1, "cannot create track " .. name)
	return list:front ()
end

local track = new_track ("Under Test")
for i = 0, 1 do track:input ():audio (i):disconnect_all () end

local generator_track = nil
if kind == "device" then
	-- The Dummy device generates the signal on its capture ports.
	for i = 0, 1 do assert (track:input ():audio (i):connect ("system:capture_" .. (i + 1)) == 0) end
else
	-- A second track runs the Lua generator and feeds the track under test instead of the master bus.
	generator_track = new_track ("Generator")
	local generator = ARDOUR.LuaAPI.new_luaproc (Session, what)
	assert (not generator:isnil (), "no Lua DSP script " .. what)
	assert (generator_track:add_processor_by_index (generator, 0, nil, true) == 0)
	generator_track:output ():disconnect_all (nil)
	for i = 0, 1 do
		assert (generator_track:output ():audio (i):connect (track:input ():audio (i):name ()) == 0)
	end
end

-- Record.
track:rec_enable_control ():set_value (1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
track:rec_enable_control ():set_value (0, PBD.GroupControlDisposition.NoGroup)
assert (track:playlist ():region_list ():size () == 1, "nothing was recorded")
print ("recorded samples", Session:current_end_sample () - Session:current_start_sample ())

-- From now on the track plays its recording: the generator and the capture ports are out of the way.
for i = 0, 1 do track:input ():audio (i):disconnect_all () end
if generator_track then
	generator_track:output ():disconnect_all (nil)
	generator_track:set_active (false, nil)
end

-- The plug-in, first on the track (before the fader).
local processor = ARDOUR.LuaAPI.new_plugin (Session, plugin_name, ARDOUR.PluginType.VST3, "")
assert (not processor:isnil (), "Ardour does not list the VST3 plug-in " .. plugin_name .. " (scanner cache?)")
assert (track:add_processor_by_index (processor, 0, nil, true) == 0, "cannot insert the plug-in")

local plugin = processor:to_insert ():plugin (0)
local amount, switch = nil, nil
for j = 0, plugin:parameter_count () - 1 do
	print ("parameter", j, plugin:parameter_label (j))
	if plugin:parameter_label (j) == "Attack" then amount = j end
	if plugin:parameter_label (j) == "Attack Enabled" then switch = j end
end
assert (amount and switch, "the plug-in lacks the Attack parameters")

local function snapshot (name, value)
	assert (ARDOUR.LuaAPI.set_processor_param (processor, amount, value), "cannot set the amount")
	assert (ARDOUR.LuaAPI.set_processor_param (processor, switch, 1), "cannot set the switch")
	ARDOUR.LuaAPI.usleep (200000)
	assert (Session:save_state (name, false, false, false, false, false) == 0, "cannot save " .. name)
	print ("saved", name, "amount", ARDOUR.LuaAPI.get_processor_param (processor, amount, true))
end

snapshot ("amount0", 0)
snapshot ("amount1", 1)
close_session ()
