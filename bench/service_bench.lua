-- One request kind of the record service, for wrk. Settings come from the environment:
-- BENCH_KIND (find | count | update | mix), BENCH_PATH (/1/classes/<class>), BENCH_OBJECT_ID,
-- BENCH_APP_ID, BENCH_CLIENT_KEY; BENCH_INTERVAL_MS, when set, paces each connection (see delay below).
local kind = os.getenv("BENCH_KIND")
local path = os.getenv("BENCH_PATH")
local objectPath = path .. "/" .. (os.getenv("BENCH_OBJECT_ID") or "")
local findBody = '{"limit":"1","_method":"GET"}'
local countBody = '{"count":"1","limit":"0","_method":"GET"}'

wrk.headers["X-Parse-Application-Id"] = os.getenv("BENCH_APP_ID")
wrk.headers["X-Parse-Client-Key"] = os.getenv("BENCH_CLIENT_KEY")
wrk.headers["Content-Type"] = "application/json; charset=utf-8"

local n = 0
local function update()
  n = n + 1
  -- The key a screen saves most often, with a new value each time so every request writes.
  return wrk.format("PUT", objectPath, nil, '{"sleepDebt":' .. (n % 1000) / 10 .. '}')
end

-- Reads are one fixed request, which wrk sends without calling into Lua each time.
if kind == "find" or kind == "count" then
  wrk.method = "POST"
  wrk.path = path
  wrk.body = kind == "find" and findBody or countBody
elseif kind == "update" then
  request = update
else
  request = function()
    n = n + 1
    local pick = n % 3
    if pick == 0 then return wrk.format("POST", path, nil, findBody) end
    if pick == 1 then return wrk.format("POST", path, nil, countBody) end
    return update()
  end
end

-- A paced run: each connection pauses before each request, on average BENCH_INTERVAL_MS, so the load
-- offered is about connections / interval (a little less: the pause starts once the answer is in),
-- not whatever the server could take. wrk calls delay() after each answer and starts the latency
-- clock only when the request goes out, so the pause is not counted as latency. The pauses are drawn evenly between none and twice the interval, so the
-- connections do not fall into step and arrive together; wrk takes whole milliseconds, so a
-- fraction is rounded up or down at random in proportion and the mean stays exact.
local interval = tonumber(os.getenv("BENCH_INTERVAL_MS") or "")
if interval then
  local threads = 0
  function setup(thread)
    threads = threads + 1
    thread:set("seed", threads)
  end
  function init()
    math.randomseed(os.time() * 101 + (seed or 0))
  end
  function delay()
    local pause = math.random() * 2 * interval
    return math.floor(pause + math.random())
  end
end

-- Answers of status 400 and above count as errors (wrk's summary.errors.status).
function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  local errors = summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout +
                 summary.errors.status
  io.write(string.format("RESULT %d %.0f %.3f %.3f %d %.3f\n", summary.requests, summary.requests / seconds,
                         latency:percentile(50) / 1000, latency:percentile(99) / 1000, errors,
                         latency:percentile(99.9) / 1000))
end
