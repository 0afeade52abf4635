ardour {
	["type"]    = "dsp",
	name        = "Kalustra Test Drums",
	category    = "Utility",
	license     = "MIT",
	author      = "Senvo",
	description = [[Replaces its input with a deterministic drum-like loop (kicks, snares, closed hats
at 120 BPM on a sixteenth-note grid), the same pattern that kalustra-render --signal drums makes.]]
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

-- Pattern: 120 BPM, sixteen sixteenth-notes per bar.
local beats_per_minute = 120
local steps_per_beat = 4
local kick_steps  = { 1,0,0,0, 0,0,0,0, 1,0,1,0, 0,0,0,0 }
local snare_steps = { 0,0,0,0, 1,0,0,0, 0,0,0,0, 1,0,0,1 }
local hat_steps   = { 1,0,1,0, 1,0,1,0, 1,0,1,0, 1,0,1,1 }

-- Kick: sine falling from 140 Hz towards 50 Hz (30 ms pitch decay), 180 ms amplitude decay.
local kick_low_hz, kick_sweep_hz, kick_pitch_decay = 50, 90, 0.03
local kick_level, kick_decay = 0.55, 0.18
-- Snare: noise burst (70 ms decay) over a 185 Hz tone (90 ms decay).
local snare_noise_level, snare_noise_decay = 0.32, 0.07
local snare_tone_hz, snare_tone_level, snare_tone_decay = 185, 0.22, 0.09
-- Closed hat: first difference of white noise (a crude high-pass), 20 ms decay.
local hat_level, hat_decay = 0.09, 0.02

local two_pi = 2 * math.pi
local rate = 48000
local samples_per_step = 6000
local n = 0                  -- samples generated so far
local noise = 0x5eed1234     -- linear congruential generator state (Numerical Recipes constants)
local previous_noise = 0
local last_step = -1
local kick_age, snare_age, hat_age = -1, -1, -1
local kick_phase = 0

function dsp_init (r)
	rate = r
	samples_per_step = rate * 60 / beats_per_minute / steps_per_beat
end

local function next_sample ()
	local step = math.floor (n / samples_per_step)
	if step ~= last_step then
		last_step = step
		local in_bar = step % 16 + 1
		if kick_steps[in_bar] == 1 then kick_age = 0; kick_phase = 0 end
		if snare_steps[in_bar] == 1 then snare_age = 0 end
		if hat_steps[in_bar] == 1 then hat_age = 0 end
	end

	noise = (noise * 1664525 + 1013904223) & 0xffffffff
	local white = noise / 2147483648 - 1
	local high_noise = 0.5 * (white - previous_noise)
	previous_noise = white

	local s = 0
	if kick_age >= 0 then
		local frequency = kick_low_hz + kick_sweep_hz * math.exp (-kick_age / kick_pitch_decay)
		kick_phase = kick_phase + two_pi * frequency / rate
		s = s + kick_level * math.exp (-kick_age / kick_decay) * math.sin (kick_phase)
	end
	if snare_age >= 0 then
		s = s + snare_noise_level * math.exp (-snare_age / snare_noise_decay) * white
		      + snare_tone_level * math.exp (-snare_age / snare_tone_decay) * math.sin (two_pi * snare_tone_hz * snare_age)
	end
	if hat_age >= 0 then
		s = s + hat_level * math.exp (-hat_age / hat_decay) * high_noise
	end

	local dt = 1 / rate
	if kick_age >= 0 then kick_age = kick_age + dt end
	if snare_age >= 0 then snare_age = snare_age + dt end
	if hat_age >= 0 then hat_age = hat_age + dt end
	n = n + 1
	return s
end

function dsp_run (ins, outs, n_samples)
	local left = outs[1]:array ()
	for i = 1, n_samples do
		left[i] = next_sample ()
	end
	for c = 2, #outs do
		ARDOUR.DSP.copy_vector (outs[c], outs[1], n_samples)
	end
end
