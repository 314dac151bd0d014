-- Drives Ardour's headless Lua session tool for the host test. Read from the environment:
--   VESK_PHASE   "create": a new session with one stereo track holding the test signal
--                generator and the plug-in; the program and parameter settings below are
--                applied and the session saved.
--                "reopen": the saved session is loaded and left to run; then the plug-in's
--                parameters and its controls' automation are printed, and, when VESK_EXPORT is
--                set, the track exported twice, with the plug-in and without it.
--                Any other phase only starts Ardour.
--   VESK_FORMAT  "VST3" or "LV2";  VESK_PLUGIN  the plug-in's VST3 class ID or LV2 URI
--   VESK_SESSION the session folder;  VESK_EXPORT  the folder holding one folder per export
--   VESK_FRAMES  the length of the export in samples
--   VESK_SET     parameter settings "index=value,..." applied after the program, each value
--                as the format carries it (the VST3's normalised, the LV2 port's own units)
--   VESK_SAME_CYCLE  "1": the settings follow the program at once, in the same process cycle
--   VESK_PRESET  the label of a user preset loaded after the settings, as the user picks one
--   VESK_AUTOMATION  "Touch": every control of the plug-in is armed in Touch before saving
-- Every line the test reads starts with "vesk:".

local phase = os.getenv ("VESK_PHASE")
local format = os.getenv ("VESK_FORMAT")
local sessionFolder = os.getenv ("VESK_SESSION")
local sessionName = "vesk"
local program = "Tape Kiss"
local floatWavPreset = "5e5c1d0e-8d2b-4a55-9c1e-0f3c2b7d9a11"

local function report (...)
	print ("vesk: " .. table.concat ({ ... }, " "))
	io.stdout:flush ()
end

-- Program changes and parameter settings travel to the plug-in with the next process cycles.
local function settle ()
	sleep (1)
end

-- "vesk: WHAT INDEX VALUE" for each of the eleven parameters, as Ardour holds them.
local function printParameters (insert, what)
	for i = 0, 10 do
		report (what or "parameter", i, string.format ("%.6f", ARDOUR.LuaAPI.get_processor_param (insert, i)))
	end
end

-- The plug-in's automatable controls: the VST3's parameters, the LV2's control ports.
local function controls (insert)
	local automatable = insert:to_automatable ()
	local found = {}
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		-- Ardour keeps the LV2's bypass and free-wheeling ports as "hidden" controls of its own.
		if not control:isnil () and not control:alist ():isnil () and control:name () ~= "hidden" then
			found[#found + 1] = control
		end
	end
	return found
end

-- "vesk: control NAME VALUE AUTOMATION-STATE EVENTS" for each control, spaces in the name as "_".
local function printControls (insert)
	for _, control in ipairs (controls (insert)) do
		report ("control", string.gsub (control:name (), " ", "_"), string.format ("%.6f", control:get_value ()), control:automation_state (), control:alist ():size ())
	end
end

local function exportTrack (name)
	local export = Session:simple_export ()
	assert (export:set_preset (floatWavPreset), "no float WAV export preset")
	export:set_name (name)
	export:set_folder (os.getenv ("VESK_EXPORT") .. "/" .. name)
	export:set_range (0, tonumber (os.getenv ("VESK_FRAMES")))
	assert (export:check_outputs (), "nothing to export")
	report ("export-start", name)
	assert (export:run_export (), "the export of " .. name .. " failed")
	report ("export-done", name)
end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy audio backend")
assert (AudioEngine:start (false) == 0, "the audio engine did not start")

if phase == "create" then
	assert (create_session (sessionFolder, sessionName, 48000), "the session could not be created")
	local track = Session:new_audio_track (2, 2, nil, 1, "Vesk", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

	local generator = ARDOUR.LuaAPI.new_luaproc (Session, "Vesk Test Signal")
	assert (not generator:isnil (), "the test signal generator is missing")
	track:add_processor_by_index (generator, 0, nil, true)

	local pluginType = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local insert = ARDOUR.LuaAPI.new_plugin (Session, os.getenv ("VESK_PLUGIN"), pluginType, "")
	assert (not insert:isnil (), "Ardour did not find the " .. format)
	track:add_processor_by_index (insert, 1, nil, true)
	report ("inserted", format)
	settle ()
	printParameters (insert, "default")

	local plugin = insert:to_insert ():plugin (0)
	local preset = plugin:preset_by_label (program)
	assert (preset and preset.valid, "no program \"" .. program .. "\" in the host's list")
	assert (plugin:load_preset (preset), "the program could not be loaded")
	if os.getenv ("VESK_SAME_CYCLE") ~= "1" then settle () end

	for setting in string.gmatch (os.getenv ("VESK_SET") or "", "[^,]+") do
		local index, value = string.match (setting, "(%d+)=([-%d.]+)")
		ARDOUR.LuaAPI.set_processor_param (insert, tonumber (index), tonumber (value))
	end
	settle ()

	local userPreset = os.getenv ("VESK_PRESET") or ""
	if userPreset ~= "" then
		local record = plugin:preset_by_label (userPreset)
		assert (record and record.valid, "no preset \"" .. userPreset .. "\" in the host's list")
		assert (plugin:load_preset (record), "the preset " .. userPreset .. " could not be loaded")
		report ("preset-loaded", userPreset)
		settle ()
	end

	if os.getenv ("VESK_AUTOMATION") == "Touch" then
		for _, control in ipairs (controls (insert)) do
			control:set_automation_state (ARDOUR.AutoState.Touch)
		end
		settle ()
	end
	printParameters (insert)

	assert (Session:save_state ("", false, false, false, false, false) == 0, "the session could not be saved")
	report ("saved")
	close_session ()
elseif phase == "reopen" then
	assert (load_session (sessionFolder, sessionName), "the session could not be loaded")
	local track
	for t in Session:get_tracks ():iter () do track = t end
	local insert = track:nth_plugin (1)
	assert (not insert:isnil (), "the reopened session holds no plug-in")
	settle ()
	report ("reopened", insert:to_insert ():plugin (0):last_preset ().label)
	printParameters (insert)
	printControls (insert)

	if (os.getenv ("VESK_EXPORT") or "") ~= "" then
		exportTrack ("processed")
		insert:deactivate ()
		settle ()
		exportTrack ("input")
	end
	close_session ()
end

-- Ardour 8's session tool aborts on its way out ("exception not rethrown") while the engine
-- still runs; stopped first, both Ardours end cleanly.
AudioEngine:stop (false)
report ("done")
