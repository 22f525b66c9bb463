-- Wireshark dissector for the QUORVANE V1.0 sensor protocol.
--
-- The panel and quorvane-cli write their traffic as pcapng (--trace FILE.pcapng, the traffic
-- window's Save, the support bundle's traffic.pcapng): link type 252, each packet led by
-- exported-PDU tags that name this dissector and the direction. A request is one packet; an
-- answer's header and data are one packet; bytes beyond an answer are a packet of their own.
--
-- Every frame is an 8-byte header (start 0x55, order, parameter and length little-endian, data
-- CRC, header CRC) and the data it announces. The CRC is the Dallas/Maxim CRC-8 (reflected
-- polynomial 0x8C) started at 0xAA. An answer with order 0 and parameter 1 or 2 is an error
-- reply.
--
-- Written for the Lua 5.2 of Wireshark 4.0 and the Lua 5.4 of later versions: no bit
-- operators, no integer division, no library beyond what Wireshark itself offers.

local quorvane = Proto("quorvane", "QUORVANE V1.0 sensor protocol")

local ORDER_NAMES = {
    [1] = "WriteRam",
    [2] = "ReadRam",
    [3] = "StoreEeprom",
    [4] = "LoadEeprom",
    [7] = "ReadFirmwareId",
    [15] = "ReadSerialNumber",
    [190] = "SetBaudrate",
    [194] = "ReadHwInfo",
}
local ORDER_FIELD_NAMES = { [0] = "error reply" }
for k, v in pairs(ORDER_NAMES) do
    ORDER_FIELD_NAMES[k] = v
end
local CONTROL_MODES = { [0] = "STATIC", [1] = "ALTERNATING HI", [2] = "ALTERNATING LO" }
local ERROR_REPLIES = { [1] = "unknown order", [2] = "communication error" }

local HEADER_SIZE = 8
local FRAME_START = 0x55
local CRC_START = 0xAA

local f = quorvane.fields
f.start = ProtoField.uint8("quorvane.start", "Start", base.HEX)
f.order = ProtoField.uint8("quorvane.order", "Order", base.DEC, ORDER_FIELD_NAMES)
f.parameter = ProtoField.uint16("quorvane.parameter", "Parameter", base.DEC)
f.length = ProtoField.uint16("quorvane.length", "Length", base.DEC)
f.data_crc = ProtoField.uint8("quorvane.data_crc", "Data CRC", base.HEX)
f.header_crc = ProtoField.uint8("quorvane.header_crc", "Header CRC", base.HEX)
f.header_crc_ok = ProtoField.bool("quorvane.header_crc_ok", "Header CRC correct")
f.data_crc_ok = ProtoField.bool("quorvane.data_crc_ok", "Data CRC correct")
f.data = ProtoField.bytes("quorvane.data", "Data")
f.control_mode = ProtoField.uint16("quorvane.control_mode", "Control mode", base.DEC,
    CONTROL_MODES)
f.on_time = ProtoField.uint16("quorvane.on_time", "On time (ms)", base.DEC)
f.off_time = ProtoField.uint16("quorvane.off_time", "Off time (ms)", base.DEC)
f.outs = ProtoField.uint16("quorvane.outs", "Outputs", base.HEX)
f.out1 = ProtoField.bool("quorvane.outs.out1", "OUT 1", 16, nil, 0x0001)
f.out2 = ProtoField.bool("quorvane.outs.out2", "OUT 2", 16, nil, 0x0002)
f.out3 = ProtoField.bool("quorvane.outs.out3", "OUT 3", 16, nil, 0x0004)
f.out4 = ProtoField.bool("quorvane.outs.out4", "OUT 4", 16, nil, 0x0008)
f.out5 = ProtoField.bool("quorvane.outs.out5", "OUT 5", 16, nil, 0x0010)
f.text = ProtoField.string("quorvane.text", "Text")
f.hw_word = ProtoField.uint16("quorvane.hw_word", "Hardware word", base.HEX)
f.beyond = ProtoField.bytes("quorvane.beyond", "Bytes beyond the answer")
f.response_in = ProtoField.framenum("quorvane.response_in", "Response in", base.NONE,
    frametype.RESPONSE)
f.request_in = ProtoField.framenum("quorvane.request_in", "Request in", base.NONE,
    frametype.REQUEST)
f.time = ProtoField.relative_time("quorvane.time", "Time since request")

local e = {
    bad_crc = ProtoExpert.new("quorvane.bad_crc", "Bad CRC", expert.group.CHECKSUM,
        expert.severity.ERROR),
    bad_start = ProtoExpert.new("quorvane.bad_start", "Wrong start byte", expert.group.MALFORMED,
        expert.severity.ERROR),
    error_reply = ProtoExpert.new("quorvane.error_reply", "Error reply",
        expert.group.RESPONSE_CODE, expert.severity.WARN),
    cut_answer = ProtoExpert.new("quorvane.cut_answer", "Cut answer", expert.group.MALFORMED,
        expert.severity.ERROR),
    beyond = ProtoExpert.new("quorvane.bytes_beyond", "Bytes beyond an answer",
        expert.group.PROTOCOL, expert.severity.WARN),
}
quorvane.experts = { e.bad_crc, e.bad_start, e.error_reply, e.cut_answer, e.beyond }

-- 8-bit exclusive or by arithmetic: Lua 5.2 has no ~ operator, and Wireshark's bit library
-- may go in a later version.
local function xor8(a, b)
    local result, place = 0, 1
    for _ = 1, 8 do
        local abit, bbit = a % 2, b % 2
        if abit ~= bbit then
            result = result + place
        end
        a, b, place = math.floor(a / 2), math.floor(b / 2), place * 2
    end
    return result
end

local CRC_TABLE = {}
for i = 0, 255 do
    local crc = i
    for _ = 1, 8 do
        if crc % 2 == 1 then
            crc = xor8(math.floor(crc / 2), 0x8C)
        else
            crc = math.floor(crc / 2)
        end
    end
    CRC_TABLE[i] = crc
end

local function crc8(tvb, offset, count)
    local crc = CRC_START
    for i = offset, offset + count - 1 do
        crc = CRC_TABLE[xor8(crc, tvb(i, 1):uint())]
    end
    return crc
end

local function order_name(order)
    return ORDER_NAMES[order] or ("order " .. order)
end

local function bit_set(value, bit)
    return math.floor(value / 2 ^ bit) % 2 == 1
end

-- What each frame of the capture is, worked out once in the first pass. The program runs one
-- exchange at a time, on whichever link, so requests and answers pair in the order of the
-- capture across all its interfaces.
local frames = {}
local link = {}

function quorvane.init()
    frames = {}
    link = {}
end

local function learn(tvb, pinfo, sent)
    local known = frames[pinfo.number]
    if known then
        return known
    end
    local frame = { sent = sent, time = pinfo.abs_ts }
    if sent then
        frame.kind = "request"
        frame.order = tvb:len() >= 2 and tvb(1, 1):uint() or nil
        link.request = frame
        link.request_number = pinfo.number
        link.answered = false
    elseif link.request and not link.answered then
        frame.kind = "answer"
        frame.request = link.request_number
        frame.order = link.request.order
        frame.delay = pinfo.abs_ts - link.request.time
        link.request.response = pinfo.number
        link.answered = true
    else
        frame.kind = "beyond"
        frame.request = link.request_number
    end
    frames[pinfo.number] = frame
    return frame
end

-- The capture's stamps are whole microseconds; the difference of two is too.
local function nstime_of(seconds)
    local micros = math.floor(seconds * 1e6 + 0.5)
    if micros < 0 then
        micros = 0
    end
    local whole = math.floor(micros / 1000000)
    return NSTime.new(whole, (micros - whole * 1000000) * 1000)
end

local function parameter_set(tvb, offset, tree)
    local mode = tvb(offset, 2):le_uint()
    local on = tvb(offset + 2, 2):le_uint()
    local off = tvb(offset + 4, 2):le_uint()
    local outs = tvb(offset + 6, 2):le_uint()
    tree:add_le(f.control_mode, tvb(offset, 2))
    tree:add_le(f.on_time, tvb(offset + 2, 2))
    tree:add_le(f.off_time, tvb(offset + 4, 2))
    local outs_item = tree:add_le(f.outs, tvb(offset + 6, 2))
    local active = {}
    for i, field in ipairs({ f.out1, f.out2, f.out3, f.out4, f.out5 }) do
        outs_item:add_le(field, tvb(offset + 6, 2))
        if bit_set(outs, i - 1) then
            active[#active + 1] = tostring(i)
        end
    end
    local mode_text = tostring(mode)
    if CONTROL_MODES[mode] then
        mode_text = mode_text .. " (" .. CONTROL_MODES[mode] .. ")"
    end
    return "CONTROL MODE " .. mode_text .. ", ON TIME " .. on .. " ms, OFF TIME " .. off ..
        " ms, OUTS " .. (#active > 0 and table.concat(active, " ") or "none")
end

-- The data of a frame of `order`, decoded into `tree`; what the Info column says of it, or nil.
local function decode_data(order, sent, parameter, tvb, offset, length, tree)
    if length == 0 then
        if not sent and (order == 1 or order == 4) and parameter ~= 0 then
            return parameter .. " values reset by the plausibility check"
        end
        return nil
    end
    local range = tvb(offset, length)
    tree:add(f.data, range)
    if ((sent and order == 1) or (not sent and order == 2)) and length >= 8 then
        return parameter_set(tvb, offset, tree)
    end
    if sent then
        return nil
    end
    if order == 7 then
        tree:add(f.text, range)
        return "\"" .. range:string() .. "\""
    end
    if order == 15 then
        tree:add(f.text, range)
        return "SERIAL NUMBER " .. parameter .. ", NAME \"" .. range:string() .. "\""
    end
    if order == 194 then
        local words = math.floor(length / 2)
        for i = 0, words - 1 do
            tree:add_le(f.hw_word, tvb(offset + 2 * i, 2))
        end
        return words .. " hardware words"
    end
    return nil
end

-- The header and data of one frame; returns the Info text.
local function dissect_frame(tvb, pinfo, tree, frame)
    local total = tvb:len()
    local sent = frame.sent
    if total < HEADER_SIZE then
        local item = tree:add(f.data, tvb(0, total))
        item:add_proto_expert_info(e.cut_answer,
            "Cut answer: " .. total .. " of " .. HEADER_SIZE .. " header bytes")
        return "incomplete header (" .. total .. " of " .. HEADER_SIZE .. " bytes)"
    end
    local start = tvb(0, 1):uint()
    local order = tvb(1, 1):uint()
    local parameter = tvb(2, 2):le_uint()
    local length = tvb(4, 2):le_uint()
    local data_crc = tvb(6, 1):uint()
    local header_crc = tvb(7, 1):uint()
    local header_ok = crc8(tvb, 0, 7) == header_crc

    local start_item = tree:add(f.start, tvb(0, 1))
    tree:add(f.order, tvb(1, 1))
    tree:add_le(f.parameter, tvb(2, 2))
    tree:add_le(f.length, tvb(4, 2))
    local data_crc_item = tree:add(f.data_crc, tvb(6, 1))
    local header_crc_item = tree:add(f.header_crc, tvb(7, 1))
    tree:add(f.header_crc_ok, header_ok):set_generated()
    if not header_ok then
        header_crc_item:add_proto_expert_info(e.bad_crc, string.format(
            "Bad header CRC: 0x%02X, 0x%02X expected", header_crc, crc8(tvb, 0, 7)))
    end
    if start ~= FRAME_START then
        start_item:add_proto_expert_info(e.bad_start,
            string.format("Wrong start byte: 0x%02X, not 0x55", start))
    end

    local valid = header_ok and start == FRAME_START
    local error_reply = valid and not sent and order == 0 and ERROR_REPLIES[parameter] ~= nil
    -- The words of the traffic window's meaning column, header and data in one line.
    local info
    local crc_word = true
    if sent then
        info = order_name(order) .. " parameter=" .. parameter .. " length=" .. length
    elseif not header_ok then
        info, crc_word = "header crc=bad", false
    elseif start ~= FRAME_START then
        info, crc_word = string.format("header start=0x%02X", start), false
    elseif error_reply then
        info = "error reply " .. parameter .. " (" .. ERROR_REPLIES[parameter] .. ")"
        crc_word = false
        tree:add_proto_expert_info(e.error_reply,
            "Error reply " .. parameter .. ": " .. ERROR_REPLIES[parameter])
    else
        info = order_name(frame.order or order) .. " reply parameter=" .. parameter ..
            " length=" .. length
    end

    -- A damaged header announces nothing that can be trusted: what follows is not data.
    local available = total - HEADER_SIZE
    local decoded
    if valid and length > 0 then
        if available < length then
            tree:add(f.data, tvb(HEADER_SIZE, available))
            tree:add_proto_expert_info(e.cut_answer,
                "Cut " .. (sent and "request" or "answer") .. ": " .. available .. " of " ..
                length .. " data bytes")
            info = info .. (crc_word and " crc=ok" or "") .. ", incomplete data (" ..
                available .. " of " .. length .. " bytes)"
        else
            local data_ok = crc8(tvb, HEADER_SIZE, length) == data_crc
            tree:add(f.data_crc_ok, data_ok):set_generated()
            if not data_ok then
                data_crc_item:add_proto_expert_info(e.bad_crc, string.format(
                    "Bad data CRC: 0x%02X, 0x%02X expected", data_crc,
                    crc8(tvb, HEADER_SIZE, length)))
            end
            decoded = decode_data(frame.order or order, sent, parameter, tvb, HEADER_SIZE,
                length, tree)
            if sent then
                info = info .. " crc=" .. (data_ok and "ok" or "bad")
            else
                info = info .. (crc_word and " crc=ok" or "") .. ", data crc=" ..
                    (data_ok and "ok" or "bad")
            end
        end
    else
        if valid and not error_reply then
            decoded = decode_data(frame.order or order, sent, parameter, tvb, HEADER_SIZE, 0,
                tree)
        end
        if crc_word then
            info = info .. " crc=" .. (header_ok and "ok" or "bad")
        end
    end
    if decoded then
        info = info .. " → " .. decoded
    end
    local used = HEADER_SIZE + (valid and math.min(length, available) or 0)
    if not valid then
        -- What follows a damaged header is shown as it came, judged no further.
        if total > HEADER_SIZE then
            tree:add(f.data, tvb(HEADER_SIZE, total - HEADER_SIZE))
        end
        used = total
    end
    if total > used then
        local item = tree:add(f.beyond, tvb(used, total - used))
        item:add_proto_expert_info(e.beyond,
            (total - used) .. " bytes beyond the " .. (sent and "request" or "answer"))
        info = info .. ", " .. (total - used) .. " bytes beyond the answer"
    end
    return info
end

function quorvane.dissector(tvb, pinfo, tree)
    local total = tvb:len()
    if total == 0 then
        return 0
    end
    pinfo.cols.protocol = "QUORVANE"
    local sent = pinfo.p2p_dir == 0
    -- The packets carry no addresses; the columns show which way each went.
    pinfo.cols.src = sent and "PC" or "sensor"
    pinfo.cols.dst = sent and "sensor" or "PC"
    local frame = learn(tvb, pinfo, sent)
    local subtree = tree:add(quorvane, tvb(), "QUORVANE V1.0, " ..
        (sent and "request" or (frame.kind == "answer" and "answer" or "bytes beyond an answer")))

    local info
    if frame.kind == "beyond" then
        local item = subtree:add(f.beyond, tvb())
        item:add_proto_expert_info(e.beyond, total .. " bytes beyond an answer")
        info = total .. " bytes beyond the answer"
    else
        info = dissect_frame(tvb, pinfo, subtree, frame)
    end

    if frame.kind == "request" and frame.response then
        subtree:add(f.response_in, frame.response):set_generated()
    elseif frame.kind == "answer" then
        subtree:add(f.request_in, frame.request):set_generated()
        subtree:add(f.time, nstime_of(frame.delay)):set_generated()
    elseif frame.kind == "beyond" and frame.request then
        subtree:add(f.request_in, frame.request):set_generated()
    end
    pinfo.cols.info:set(info)
    return total
end
