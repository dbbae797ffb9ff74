// Values recognised in the whole query: arithmetic, colours and instants.
import { calculate, formatCalcResult, parseColor, parseTimestamp } from '../converters';
import type { ResultItem } from '../results/resultItem';
import { copying } from './copying';

export function calculatorActions(query: string): ResultItem[] {
  const value = calculate(query);
  if (value === undefined) return [];
  const result = formatCalcResult(value);
  return [
    {
      id: 'calc-result',
      title: result,
      subtitle: `Calculation: ${query} = ${result} (Click or Enter to copy)`,
      category: 'Calculation',
      icon: '🧮',
      action: copying(result),
    },
  ];
}

export function colorActions(query: string): ResultItem[] {
  const color = parseColor(query);
  if (!color) return [];
  const forms: [id: string, label: string, value: string, description: string][] = [
    ['color-hex', 'HEX', color.hex, 'Web Hex Color code'],
    ['color-rgb', 'RGB', color.rgb, 'RGB CSS Color format'],
    ['color-cmyk', 'CMYK', color.cmyk, 'Print Subtractive Color model'],
    ['color-hsl', 'HSL', color.hsl, 'Hue-Saturation-Lightness CSS'],
    ['color-hsv', 'HSV', color.hsv, 'Hue-Saturation-Value Design model'],
  ];
  return forms.map(([id, label, value, description]) => ({
    id,
    title: `${label}: ${value}`,
    subtitle: `${description} (Click or Enter to copy)`,
    category: 'Color',
    icon: '🎨',
    colorHex: color.hex,
    action: copying(value),
  }));
}

/** `now` is read once per list, so "now" copies the instant the list was built at. */
export function timestampActions(query: string, now: number): ResultItem[] {
  const instant = parseTimestamp(query, now);
  if (!instant) return [];
  const forms: [id: string, title: string, value: string, subtitle: string, icon: string][] = [
    ['time-local', 'Local Time', instant.localTime, `System Local Timezone • ${instant.relative}`, '🕒'],
    ['time-utc', 'UTC Time', instant.utcTime, 'Coordinated Universal Time', '🌐'],
    ['time-iso', 'ISO-8601', instant.iso, 'Standard ISO timestamp', '📅'],
    ['time-epoch-sec', 'Unix Seconds', instant.epochSec, '10-digit epoch timestamp', '⏱️'],
    ['time-epoch-ms', 'Unix Milliseconds', instant.epochMs, '13-digit epoch timestamp', '⚡'],
  ];
  return forms.map(([id, title, value, subtitle, icon]) => ({
    id,
    title: `${title}: ${value}`,
    subtitle: `${subtitle} (Click or Enter to copy)`,
    category: 'Timestamp',
    icon,
    action: copying(value),
  }));
}
