import { describe, expect, it } from 'vitest';
import { clipboardTypeIcon, typePillClass } from './clipboardTypes';

describe('entry types', () => {
  it.each([
    ['Link', '🔗', 'type-pill link'],
    ['Code', '💻', 'type-pill code'],
    ['Color', '🎨', 'type-pill color'],
    ['Text', '📄', 'type-pill text'],
    ['Rich Text', '📄', 'type-pill rich-text'],
    ['', '📄', 'type-pill'],
  ])('%j has the icon %s and the pill %j', (itemType, icon, pill) => {
    expect(clipboardTypeIcon(itemType)).toBe(icon);
    expect(typePillClass(itemType)).toBe(pill);
  });
});
