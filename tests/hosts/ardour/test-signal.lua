ardour {
	["type"]    = "dsp",
	name        = "Vesk Test Signal",
	category    = "Utility",
	license     = "MIT",
	author      = "Vesk Audio",
	description = [[Deterministic stereo test signal, a function of the transport position; silent while stopped]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local rate = 48000

function dsp_init (r)
	rate = r
end

function dsp_run (ins, outs, n_samples)
	local left = outs[1]:array ()
	local right = outs[2]:array ()
	if not Session:transport_rolling () then
		for i = 1, n_samples do left[i] = 0; right[i] = 0 end
		return
	end
	local position = Session:transport_sample ()
	for i = 1, n_samples do
		local t = (position + i - 1) / rate
		left[i] = 0.6 * math.sin (2 * math.pi * (60 * t + 400 * t * t)) * (0.25 + 0.75 * (math.floor (t * 2) % 2))
		right[i] = 0.8 * math.sin (2 * math.pi * 55 * t) + 0.2 * math.sin (2 * math.pi * 3100 * t)
	end
end
